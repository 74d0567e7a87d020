/*
 * A line edit with a browse button beside it; the button's open-file question fills the edit with
 * the one file chosen.
 */
#include "FilenameEdit.h"

#include "Prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStringList>
#include <QToolButton>

TFilenameEdit::TFilenameEdit(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    Edit = new QLineEdit(this);
    BrowseButton = new QToolButton(this);
    BrowseButton->setText(QStringLiteral("..."));
    row->addWidget(Edit, 1);
    row->addWidget(BrowseButton);
    // Focus given to the widget goes to the line edit.
    setFocusProxy(Edit);
    connect(BrowseButton, &QToolButton::clicked, this, &TFilenameEdit::Browse);
}

QString TFilenameEdit::text() const
{
    return Edit->text();
}

void TFilenameEdit::setText(const QString &text)
{
    Edit->setText(text);
}

QString TFilenameEdit::QuestionFilter() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    // Filter parts pair up as a caption and its patterns, and a last caption without patterns is
    // dropped. For example, "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

void TFilenameEdit::Browse()
{
    // With no name shown, the question picks its own start folder; a relative name resolves
    // against the working directory.
    const QString folder = text().isEmpty() ? QString() : QFileInfo(text()).absolutePath();
    const QStringList chosen = AskOpenFileNames(this, QString(), QuestionFilter(), folder, false);
    // Cancelling returns no names and leaves the text as it was.
    if (!chosen.isEmpty())
        setText(chosen.first());
}
