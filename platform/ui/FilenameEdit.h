#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A file name typed in, or chosen through the open-file question of its browse button.
class TFilenameEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    // What the browse button offers, written "Text|*.txt" (a caption and its patterns, pairs
    // joined by '|').
    QString Filter;
    // The open-file question's filter made of Filter: "Text (*.txt)".
    QString QuestionFilter() const;

    // The browse button: asks for a file, starting in the folder of the name shown.
    void Browse();

    QLineEdit *Edit = nullptr;
    QToolButton *BrowseButton = nullptr;
};
