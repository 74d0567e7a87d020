#pragma once

#include <QString>
#include <functional>

// Answers of the overwrite question as they are carried from file to file in an import.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrNoToAll = 9, mrYesToAll = 10 };

// What became of one test file.
enum TImportOutcome : int {
    ioStored,       // the test, its customer and its trainer key are in the database
    ioCancelled,    // the user's Cancel: nothing stored
    ioMissing,      // no such file: skipped without a word
    ioUnknownType,  // not a ".rz3" file: refused
    ioUnreadable,   // the file holds no whole test: refused, Refusal says why
    ioFailed,       // the database refused it: nothing stored
    ioDiskFull,     // no room on the disk for it: nothing stored, and no file after it fits
};

struct TImportResult {
    int Answer = mrOk;
    TImportOutcome Outcome = ioMissing;
    QString Refusal;   // the message naming the file, for ioUnreadable
};

class TPatientInformation;
// Reads a test file into the record, cleared first. Empty when it holds a whole test, else
// the message that refuses it, naming the file: too large to read, no test in it, its
// samples missing or cut short, or the file cut short after them.
QString ReadTestFile(TPatientInformation &test, const QString &path);

// Asked when the file's test is already stored (by its identity text); gives the answer.
using TOverwriteQuestion = std::function<int(const QString &testIdKey)>;

// Stores one test file in the database with its customer, in one transaction. carried is
// the answer of the previous file; mrYesToAll and mrNoToAll keep the question from being
// asked again. Yes overwrites the stored test of the same identity, any other answer adds
// the test beside it; Cancel stores nothing. The question comes before anything is written.
TImportResult ImportTestFileToDataBase(const QString &path, int carried, const TOverwriteQuestion &ask);

// A test file's name extension test: ".rz3" in any case.
bool IsTestFileName(const QString &path);
