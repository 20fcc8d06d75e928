#pragma once
// Windows made on first use.
//
// Each of the program's global windows is an accessor that stands where a global pointer
// would, and is used like one:
//
//     extern FormOnFirstUse<TForm6> Form6;     // in the window's header
//     FormOnFirstUse<TForm6> Form6;            // in its .cpp
//     ...
//     if (Form6)                               // makes the window when it may exist
//         Form6->exec();
//
// The entry routine (CreateApplicationForms) names every window in its place of the
// creation order: Form6.allow() lets it be made on first use, Form6.create() makes it at
// once. A window whose creation does something the rest of the start-up relies on (reads
// settings, writes log lines, binds a library) is made at once, in its place; any other
// window is made the first time something uses it. Before allow() or create(), and after
// DestroyApplicationForms, the accessor yields nullptr, as the global pointer did.
//
// A window is owned by the main window (the owner given to FormOnFirstUseBase::allowAll)
// and made with new T(owner). Every window made passes the hooks of OnFormCreated (the
// language loader gives it the current texts there). existing() answers the window
// without making it (for steps that only update a window when it is there).
//
// Tests may put a window of their own in place: Form6 = &myForm; (and Form6 = nullptr).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class FormOnFirstUseBase {
public:
    explicit FormOnFirstUseBase(const char *name);
    FormOnFirstUseBase(const FormOnFirstUseBase &) = delete;
    FormOnFirstUseBase &operator=(const FormOnFirstUseBase &) = delete;

    const char *name() const { return name_; }
    // Whether the window has been made (or put in place).
    bool created() const { return !window_.isNull(); }

    // The owner of every window made from now on (nullptr: none may be made).
    static void setOwner(QWidget *owner);
    static QWidget *owner();
    // Forgets every window and every permission (after the windows were destroyed).
    static void forgetAll();
    // Runs for every window made, right after its construction.
    static void OnFormCreated(std::function<void(QWidget *window)> hook);
    static void clearHooks();
    // The accessor of a window by its name (nullptr: no such window).
    static FormOnFirstUseBase *find(const QString &name);
    // Every window's accessor, in the order of their definition.
    static const std::vector<FormOnFirstUseBase *> &all();
    // The window when it has been made, without making it; and the window, made when allowed.
    QWidget *existingWindow() const { return window_; }
    QWidget *window() { return obtain(); }

protected:
    // Makes the window when it is allowed and not there yet; answers it.
    QWidget *obtain();
    void allowHere() { allowed_ = true; }
    void put(QWidget *window);
    virtual QWidget *construct(QWidget *owner) = 0;

    QPointer<QWidget> window_;

private:
    const char *name_;
    bool allowed_ = false;
};

template <class T>
class FormOnFirstUse : public FormOnFirstUseBase {
public:
    explicit FormOnFirstUse(const char *name) : FormOnFirstUseBase(name) {}

    // In the entry routine: the window may be made on first use from now on.
    void allow() { allowHere(); }
    // In the entry routine: the window is made now.
    T *create()
    {
        allowHere();
        return get();
    }

    T *get() { return static_cast<T *>(obtain()); }
    T *existing() const { return static_cast<T *>(window_.data()); }

    T *operator->() { return get(); }
    T &operator*() { return *get(); }
    operator T *() { return get(); }

    FormOnFirstUse &operator=(T *window)
    {
        put(window);
        return *this;
    }

protected:
    QWidget *construct(QWidget *owner) override { return new T(owner); }
};
