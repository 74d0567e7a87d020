#pragma once

#include "DialogsFixture.h"
#include "common/TestRecords.h"

#include "dialogs/OpenDataBaseDialog.h"
#include "records/Patientdetails.h"
#include "records/TarvexDataModule.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

// A database of five stored tests of two customers, a trainer and a category, with one test
// whose customer, trainer and category were purged and one whose device serial number is text
// from an imported file.
class BrowserFixture : public DialogsFixture
{
protected:
    struct Fixture {
        int serial, id, type;
        int year, month, day, hour, minute;
        int pKey, tKey, category;
        bool co2;
    };

    void SetUp() override
    {
        DialogsFixture::SetUp();
        for (const char *name : {"Ann|Q|Lee|0", "Bob|T|Ames|1", "Cy|R|Zed|0"}) {
            const QStringList parts = QString::fromLatin1(name).split(QLatin1Char('|'));
            TPatientData p;
            p.USERKEY = -2;
            p.FNAME = parts[0];
            p.MINITIAL = parts[1].at(0).toLatin1();
            p.LNAME = parts[2];
            p.ISTRAINER = parts[3] == QLatin1String("1");
            ASSERT_TRUE(p.SaveToDataBase(true));
        }
        ASSERT_EQ(DBase->StoreCategory(-1, QStringLiteral("Runners")), 1);
        const Fixture tests[] = {
            {7, 1, 2, 2026, 3, 5, 14, 30, 1, 2, 1, true},    // A
            {7, 2, 3, 2026, 3, 5, 9, 5, 3, -1, -1, false},   // B
            {12, 3, 4, 2026, 3, 7, 8, 0, 1, 2, 1, true},     // C, RMR
            {12, 4, 1, 2026, 2, 1, 17, 45, 99, 98, 42, true},   // D: names no stored rows
            {7, 5, 5, 2026, 3, 7, 20, 10, -1, -1, -1, true},    // E
        };
        for (const Fixture &f : tests)
            keys << Store(f);
        ASSERT_EQ(DBase->Exec(QStringLiteral("UPDATE TEST_RESULTS SET UNIT_SN=? WHERE TESTKEY=?;"), false,
                              {QStringLiteral("1 OR 1=1"), keys[4]}),
                  1);
    }

    int Store(const Fixture &f)
    {
        auto t = std::make_unique<TPatientInformation>();
        FillRampTest(*t, 90, f.co2);
        t->TestRecord.Serial_Num = uint16_t(f.serial);
        t->TestRecord.Test_ID = uint16_t(f.id);
        t->TestRecord.Test_Type = uint16_t(f.type);
        t->DateTime = EncodeDateTime(f.year, f.month, f.day, f.hour, f.minute, 0);
        t->P_KEY = f.pKey;
        t->T_KEY = f.tKey;
        t->T_CATEGORY = f.category;
        t->TESTKEY = -1;
        EXPECT_TRUE(t->SaveToDataBase());
        return t->TESTKEY;
    }

    // Puts the stored test of this key in the trash.
    bool Trash(int key)
    {
        auto t = std::make_unique<TPatientInformation>();
        t->LoadFromDataBase(key);
        return t->SetTrashed(true);
    }

    TdlgOpenDataBase &Browser() { return form->Dialog<TdlgOpenDataBase>(); }

    // The tree as indented lines; test nodes end in "#" and their key, groups in "#-5".
    QStringList Tree()
    {
        QStringList lines;
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QStringLiteral("#")
                         + QString::number(TdlgOpenDataBase::NodeNumber(item));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < Browser().tvDBase->topLevelItemCount(); ++i)
            walk(Browser().tvDBase->topLevelItem(i), 0);
        return lines;
    }

    QTreeWidgetItem *Find(const QString &text)
    {
        const auto found = Browser().tvDBase->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Selects the nodes whose texts start so, in this order (as Ctrl+click would).
    void Select(const QStringList &texts)
    {
        Browser().tvDBase->clearSelection();
        for (const QString &t : texts) {
            QTreeWidgetItem *item = Find(t);
            ASSERT_NE(item, nullptr) << t.toStdString();
            Browser().tvDBase->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
    }

    int Rows(const char *table, int key)
    {
        return DBase->Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TESTKEY=?;").arg(QString::fromLatin1(table)), true,
                           {key});
    }

    QList<int> keys;
};
