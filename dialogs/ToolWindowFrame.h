#pragma once

#include <QDialog>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

// The frame of the records tool windows: a menu bar over a tool bar of icons, edge to edge.
struct TToolWindowFrame {
    QVBoxLayout *Layout;
    QMenuBar *MenuBar;
    QToolBar *ToolBar;
};

inline TToolWindowFrame MakeToolWindowFrame(QDialog *dialog, const QString &caption)
{
    dialog->setWindowTitle(caption);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menuBar = new QMenuBar(dialog);
    layout->setMenuBar(menuBar);
    auto *toolBar = new QToolBar(dialog);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(toolBar);
    return {layout, menuBar, toolBar};
}
