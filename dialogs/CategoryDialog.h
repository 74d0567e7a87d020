#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// "Category ": names a category of customers and tests, new or existing.
class TdlgCategory : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgCategory(QWidget *parent = nullptr);

    // id -1 for a new category. After true CategoryId is the stored category's key.
    bool Execute(int categoryId);

    int CategoryId = -1;
    QString CategoryText;

    QLineEdit *eCategory;
};
