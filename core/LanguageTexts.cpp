/*
 * Holds the program's one table of language texts, looked up by lower-cased key with a
 * caller-given English fallback, and a list of follower steps that set texts again. LanguageText
 * keeps a key, a default and arguments, so its text can be computed again later. FollowLanguage
 * runs a step once and stores it; RunLanguageFollowers runs again every stored step whose owner
 * object is still alive.
 */
#include "core/LanguageTexts.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace {

std::function<void(const QString &)> &keyRecorder()
{
    static std::function<void(const QString &)> recorder;
    return recorder;
}

struct Follower {
    QPointer<QObject> owner;
    std::function<void()> setTexts;
};

std::vector<Follower> &followers()
{
    static std::vector<Follower> list;
    return list;
}

// format with %1 to %9 replaced by args, in one pass (an argument holding "%2" stays as it is).
QString FillArguments(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Only one digit after % counts: with args {"a","b"}, "%1-%2-%3-%12" gives "a-b-%3-a2",
        // because %3 has no argument and stays literal, and %12 is read as %1 followed by 2.
        if (c == u'%' && i + 1 < format.size() && format.at(i + 1) >= u'1' && format.at(i + 1) <= u'9') {
            const int n = format.at(i + 1).digitValue();
            if (n <= args.size()) {
                out += args.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QString LanguageTexts::value(const QString &key, const QString &englishDefault) const
{
    // The recorder receives the key as the caller wrote it, before lower-casing.
    if (keyRecorder())
        keyRecorder()(key);
    auto it = texts_.constFind(key.toLower());
    return it == texts_.constEnd() ? englishDefault : *it;
}

void LanguageTexts::set(const QString &key, const QString &text)
{
    texts_.insert(key.toLower(), text);
}

void LanguageTexts::clear()
{
    texts_.clear();
}

void LanguageTexts::setKeyRecorder(std::function<void(const QString &)> recorder)
{
    keyRecorder() = std::move(recorder);
}

LanguageTexts &Lang()
{
    static LanguageTexts texts;
    return texts;
}

QString LangText(const char *key, const char *english)
{
    return Lang().value(QLatin1String(key), QString::fromUtf8(english));
}

QString OpenFileTitle()
{
    return LangText("OpenFile", "Open file");
}

QString SaveFileTitle()
{
    return LangText("SaveFile", "Save file");
}

QString AllFilesFilter()
{
    return LangText("AllFiles", "All files") + QStringLiteral("|*.*");
}

QString JpegFilter()
{
    return LangText("JpegImage", "JPEG Image (*.jpg)") + QStringLiteral("|*.jpg");
}

LanguageText::LanguageText(const char *key, const char *english, QStringList args)
    : key_(QLatin1String(key)), english_(QString::fromUtf8(english)), args_(std::move(args))
{
}

QString LanguageText::text() const
{
    // A plain text (no key) is returned unchanged, even when it contains %1.
    return key_.isEmpty() ? english_ : FillArguments(Lang().value(key_, english_), args_);
}

QString LanguageText::english() const
{
    return key_.isEmpty() ? english_ : FillArguments(english_, args_);
}

void FollowLanguage(QObject *owner, std::function<void()> setTexts)
{
    setTexts();
    // Steps of destroyed owners are swept at every registration, so the list does not keep growing
    // with pages that are gone.
    std::erase_if(followers(), [](const Follower &f) { return f.owner.isNull(); });
    followers().push_back({owner, std::move(setTexts)});
}

void RunLanguageFollowers()
{
    // A step may make a page that registers steps of its own: walk by index over a list
    // that may grow.
    std::erase_if(followers(), [](const Follower &f) { return f.owner.isNull(); });
    for (size_t i = 0; i < followers().size(); ++i) {
        if (!followers()[i].owner.isNull()) {
            // The step is copied before it runs, because a step that registers followers can grow
            // the vector and invalidate a reference into it.
            const std::function<void()> step = followers()[i].setTexts;
            step();
        }
    }
}
