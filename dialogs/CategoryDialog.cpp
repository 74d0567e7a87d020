/*
 * Edits one category name in a modal dialog. Execute shows the stored name for a given id, or
 * starts blank for a new category. On OK it stores the typed text through DBase, keeping the
 * returned key in CategoryId and the text in CategoryText.
 */
#include "CategoryDialog.h"

#include "records/TarvexDataModule.h"
#include "platform/ui/Prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TdlgCategory::TdlgCategory(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Category "));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Category:"), this));
    eCategory = new QLineEdit(this);
    row->addWidget(eCategory, 1);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(225, 101);
}

bool TdlgCategory::Execute(int categoryId)
{
    if (categoryId < 0) {
        eCategory->clear();
        CategoryId = -1;
    } else {
        const QString name = DBase->CategoryName(categoryId, QString());
        eCategory->setText(name);
        // An id with no stored name is treated as new, so StoreCategory receives -1.
        CategoryId = name.isEmpty() ? -1 : categoryId;
    }
    eCategory->setFocus();
    // On Cancel nothing is stored and CategoryText keeps its previous value.
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    CategoryText = eCategory->text();
    CategoryId = DBase->StoreCategory(CategoryId, CategoryText);
    return true;
}
