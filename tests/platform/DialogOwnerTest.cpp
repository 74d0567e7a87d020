#include "platform/ui/DialogOwner.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Window : QWidget, TDialogOwner {
    Window() : TDialogOwner(this) {}
};
struct DialogA : QDialog {
    using QDialog::QDialog;
};
struct DialogB : QDialog {
    using QDialog::QDialog;
};

} // namespace

TEST(DialogOwner, MakesEachDialogOnceAsAChildOfItsWindow)
{
    Window window;
    DialogA &a = window.Dialog<DialogA>();
    EXPECT_EQ(&window.Dialog<DialogA>(), &a);
    EXPECT_EQ(a.parentWidget(), &window);
    EXPECT_NE(static_cast<QDialog *>(&window.Dialog<DialogB>()), static_cast<QDialog *>(&a));
}

TEST(DialogOwner, ADialogReachesItsOwnerThroughItsParents)
{
    Window window;
    DialogA &a = window.Dialog<DialogA>();
    auto *field = new QLineEdit(&a);
    EXPECT_EQ(&TDialogOwner::Of(&a), &window);
    EXPECT_EQ(&TDialogOwner::Of(field), &window);
    // A dialog opened from a dialog belongs to the window, as when the window opens it.
    DialogB &b = TDialogOwner::Of(field).Dialog<DialogB>();
    EXPECT_EQ(b.parentWidget(), &window);
    EXPECT_EQ(&window.Dialog<DialogB>(), &b);
}
