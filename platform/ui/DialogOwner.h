#pragma once

#include <QDialog>
#include <memory>
#include <typeindex>
#include <unordered_map>

// How every dialog of the program is owned and shown. Dialog<T>() makes the dialog on first
// use as a child of the owner's window, and it lives until that window goes. A dialog has a
// constructor taking its parent widget and one entry operation (usually Execute) that copies
// the caller's values in, shows it with Prompter().RunDialog(this) and leaves its result in
// public members. A dialog opened from a dialog (the plot setup's colour picker) is that
// dialog's child and runs through Prompter().RunDialog as well; the one that stays open
// beside the window (VO2 max extrapolation) shows itself with show(). Tests answer any modal
// dialog headless through the scripted prompter's runDialog, which receives the dialog
// itself. New dialogs follow this; no globals, no function-static pointers, no exec() of
// their own.
//
// The main window is the owner. A dialog that opens another one finds the owner through its
// own parent with Of(this), so it needs to know nothing of the window. What a library's dialogs
// must call back (the records dialogs' import and export) is an interface of that library that
// the owner hands over with SetHost; the dialogs find it with Of(this).Host<I>().
//
// The report forms are owned the same way: ReportForm<R>() makes a form on first use and keeps
// it for the run. A form is a plain class with a default constructor.
class TDialogOwner
{
public:
    explicit TDialogOwner(QWidget *window) : m_window(window) {}
    virtual ~TDialogOwner() = default;
    TDialogOwner(const TDialogOwner &) = delete;
    TDialogOwner &operator=(const TDialogOwner &) = delete;

    template <class D>
    D &Dialog()
    {
        QDialog *&slot = m_dialogs[std::type_index(typeid(D))];
        if (!slot)
            slot = new D(m_window);
        return *static_cast<D *>(slot);
    }

    template <class R>
    R &ReportForm()
    {
        std::shared_ptr<void> &slot = m_reportForms[std::type_index(typeid(R))];
        if (!slot)
            slot = std::make_shared<R>();
        return *static_cast<R *>(slot.get());
    }
    template <class R>
    bool HasReportForm() const
    {
        return m_reportForms.count(std::type_index(typeid(R))) > 0;
    }

    // The implementation of interface I that the owner's dialogs call back through; null when
    // the owner has none.
    template <class I>
    void SetHost(I *host)
    {
        m_hosts[std::type_index(typeid(I))] = host;
    }
    template <class I>
    I *Host() const
    {
        const auto found = m_hosts.find(std::type_index(typeid(I)));
        return found == m_hosts.end() ? nullptr : static_cast<I *>(found->second);
    }

    // The owner that made the dialog w, or any widget below it: the nearest widget up the
    // parent chain that is an owner. Every dialog comes from an owner's Dialog<T>().
    static TDialogOwner &Of(QWidget *w);

private:
    QWidget *m_window;
    std::unordered_map<std::type_index, QDialog *> m_dialogs;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_reportForms;
    std::unordered_map<std::type_index, void *> m_hosts;
};
