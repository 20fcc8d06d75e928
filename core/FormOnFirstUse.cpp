/*
 * Keeps one process-wide registry that every accessor shares: the accessors in construction order,
 * the creation hooks and the owner. Each accessor registers itself when it is constructed.
 * obtain() builds a window only when it is allowed and an owner is set, then passes it through
 * every hook. forgetAll() and put() withdraw the permission again.
 */
#include "core/FormOnFirstUse.h"

#include <vector>

namespace {

struct Registry {
    std::vector<FormOnFirstUseBase *> accessors;
    std::vector<std::function<void(QWidget *)>> hooks;
    QPointer<QWidget> owner;
};

Registry &registry()
{
    // A function-local static, so accessors defined as globals in other files can register during
    // static initialisation, whatever order the files initialise in.
    static Registry r;
    return r;
}

} // namespace

FormOnFirstUseBase::FormOnFirstUseBase(const char *name) : name_(name)
{
    registry().accessors.push_back(this);
}

void FormOnFirstUseBase::setOwner(QWidget *owner)
{
    registry().owner = owner;
}

QWidget *FormOnFirstUseBase::owner()
{
    return registry().owner;
}

void FormOnFirstUseBase::forgetAll()
{
    Registry &r = registry();
    r.owner = nullptr;
    for (FormOnFirstUseBase *s : r.accessors) {
        s->allowed_ = false;
        s->window_ = nullptr;
    }
}

void FormOnFirstUseBase::OnFormCreated(std::function<void(QWidget *)> hook)
{
    registry().hooks.push_back(std::move(hook));
}

FormOnFirstUseBase *FormOnFirstUseBase::find(const QString &name)
{
    for (FormOnFirstUseBase *s : registry().accessors) {
        if (name == QLatin1String(s->name_))
            return s;
    }
    return nullptr;
}

const std::vector<FormOnFirstUseBase *> &FormOnFirstUseBase::all()
{
    return registry().accessors;
}

void FormOnFirstUseBase::clearHooks()
{
    registry().hooks.clear();
}

QWidget *FormOnFirstUseBase::obtain()
{
    // A window already there is answered as it is; an accessor that is not allowed and has no
    // window answers nullptr.
    if (window_ || !allowed_)
        return window_;
    QWidget *owner = registry().owner;
    if (!owner)
        return nullptr;
    window_ = construct(owner);
    // A copy: a hook may register others.
    const auto hooks = registry().hooks;
    for (const auto &hook : hooks) {
        // A hook may destroy the window; the QPointer then reads null and the remaining hooks are
        // skipped.
        if (window_)
            hook(window_);
    }
    return window_;
}

void FormOnFirstUseBase::put(QWidget *window)
{
    window_ = window;
    allowed_ = false;
}
