#pragma once
// A shared object loaded at run time whose entry points are looked up by name.

#include <QLibrary>
#include <QString>

namespace plat {

class DynLib {
public:
    DynLib() = default;
    DynLib(const DynLib &) = delete;
    DynLib &operator=(const DynLib &) = delete;
    ~DynLib() = default; // the library stays loaded; unload() releases it explicitly

    // Loads the file at path (exactly that file). Answers false, with errorString(), when
    // it does not exist or cannot be loaded.
    bool load(const QString &path);
    void unload();
    bool isLoaded() const { return lib_.isLoaded(); }
    QString fileName() const { return path_; }
    QString errorString() const { return lib_.errorString(); }

    // The entry point of that name, or nullptr.
    QFunctionPointer resolve(const char *name) const;
    template <class F> F entry(const char *name) const { return reinterpret_cast<F>(resolve(name)); }

private:
    mutable QLibrary lib_;
    QString path_;
};

} // namespace plat
