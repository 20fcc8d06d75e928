// A stand-in for the anatomy viewer library. It opens a small window per ShowMainForm that
// lists the fourteen organs in the colours of the classes they were given and the
// statistics lines in their colours, and it records every call it receives.
//
// Control entry point for tests:
//   int AnatomyControl(const char *command, char *out, int outSize)
//     "reset"   forgets the calls and closes the windows
//     "calls"   the calls received, one per line: ShowMainForm(1,/data)=1, SetColor(1,3,4),
//               SetStatisticsLine(1,0%), SetStatisticsColor(1,0,149,0)
//     "window"  what the newest window shows: one line per organ ("organ 4 class 3"), then one
//               per statistics line ("line 0% 0,149,0")
//     "windows" the number of open windows
//   The answer is copied into out (cut to outSize - 1 bytes and zero-terminated); the result
//   is its full length, or -1 for an unknown command.

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <map>

#define ANATOMY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char *organName(int organ)
{
    switch (organ) {
    case 1: return "Heart";
    case 2: return "Heart constrictor";
    case 3: return "Triple heater";
    case 4: return "Lung, left";
    case 5: return "Kidney, left";
    case 6: return "Stomach";
    case 7: return "Small intestine";
    case 8: return "Large intestine";
    case 9: return "Liver";
    case 15: return "Spleen, pancreas";
    case 16: return "Gall bladder";
    case 17: return "Urinary bladder";
    case 18: return "Lung, right";
    case 19: return "Kidney, right";
    default: return "Organ";
    }
}

const char *className(int c)
{
    static const char *const names[7] = {"strong inflammation", "acute inflammation", "hyperactivity", "norm",
                                         "hypoactivity", "elementary degeneration", "strong degeneration"};
    return c >= 0 && c <= 6 ? names[c] : "none";
}

QColor classColor(int c)
{
    static const QColor colors[7] = {QColor(106, 0, 0), QColor(240, 0, 0),   QColor(253, 191, 162), QColor(0, 149, 0),
                                     QColor(179, 236, 244), QColor(123, 148, 210), QColor(0, 0, 151)};
    return c >= 0 && c <= 6 ? colors[c] : QColor(200, 200, 200);
}

struct Viewer {
    int handle = 0;
    bool female = false;
    QString dataDir;
    std::map<int, int> organClass; // organ -> class, in organ order
    QList<int> organOrder;
    QStringList lines;
    QList<QColor> lineColors;
    QPointer<QWidget> window;
    QGridLayout *organGrid = nullptr;
    QListWidget *lineList = nullptr;
};

struct State {
    QStringList calls;
    int nextHandle = 0;
    std::map<int, Viewer> viewers;
};

State &state()
{
    static State s;
    return s;
}

Viewer *viewerOf(int handle)
{
    auto it = state().viewers.find(handle);
    return it == state().viewers.end() ? nullptr : &it->second;
}

void buildWindow(Viewer &v)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // no widgets without a GUI application: the calls are still recorded
    auto *w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("Anatomy viewer"));
    auto *layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("%1 client; data: %2")
                                     .arg(v.female ? QStringLiteral("Female") : QStringLiteral("Male"), v.dataDir)));
    auto *organs = new QWidget;
    v.organGrid = new QGridLayout(organs);
    layout->addWidget(organs);
    layout->addWidget(new QLabel(QStringLiteral("Statistics")));
    v.lineList = new QListWidget;
    layout->addWidget(v.lineList);
    v.window = w;
    w->resize(320, 520);
    w->show();
}

void showOrgan(Viewer &v, int organ, int cls)
{
    if (!v.window || !v.organGrid)
        return;
    const int row = int(v.organOrder.indexOf(organ));
    auto *swatch = new QLabel;
    swatch->setFixedSize(18, 14);
    swatch->setAutoFillBackground(true);
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, classColor(cls));
    swatch->setPalette(pal);
    v.organGrid->addWidget(swatch, row, 0);
    v.organGrid->addWidget(new QLabel(QString::fromLatin1(organName(organ))), row, 1);
    v.organGrid->addWidget(new QLabel(QString::fromLatin1(className(cls))), row, 2);
}

int answer(const QByteArray &text, char *out, int outSize)
{
    if (out && outSize > 0) {
        const int n = std::min(int(text.size()), outSize - 1);
        std::memcpy(out, text.constData(), size_t(n));
        out[n] = '\0';
    }
    return int(text.size());
}

} // namespace

ANATOMY_EXPORT int ShowMainForm(int female, const char *dataDir)
{
    State &s = state();
    const int handle = ++s.nextHandle;
    const QString dir = dataDir ? QFile::decodeName(dataDir) : QString();
    s.calls.append(QStringLiteral("ShowMainForm(%1,%2)=%3").arg(female).arg(dir).arg(handle));
    Viewer &v = s.viewers[handle];
    v.handle = handle;
    v.female = female == 1;
    v.dataDir = dir;
    buildWindow(v);
    return handle;
}

ANATOMY_EXPORT void SetColor(int handle, int deviationClass, int organ)
{
    state().calls.append(QStringLiteral("SetColor(%1,%2,%3)").arg(handle).arg(deviationClass).arg(organ));
    if (Viewer *v = viewerOf(handle)) {
        if (!v->organOrder.contains(organ))
            v->organOrder.append(organ);
        v->organClass[organ] = deviationClass;
        showOrgan(*v, organ, deviationClass);
    }
}

ANATOMY_EXPORT void SetStatisticsLine(int handle, const char *text)
{
    const QString line = text ? QString::fromLocal8Bit(text) : QString();
    state().calls.append(QStringLiteral("SetStatisticsLine(%1,%2)").arg(handle).arg(line));
    if (Viewer *v = viewerOf(handle)) {
        v->lines.append(line);
        if (v->lineList)
            v->lineList->addItem(line);
    }
}

ANATOMY_EXPORT void SetStatisticsColor(int handle, int red, int green, int blue)
{
    state().calls.append(QStringLiteral("SetStatisticsColor(%1,%2,%3,%4)").arg(handle).arg(red).arg(green).arg(blue));
    if (Viewer *v = viewerOf(handle)) {
        // The n-th colour belongs to the n-th line.
        const int n = int(v->lineColors.size());
        v->lineColors.append(QColor(red, green, blue));
        if (v->lineList && n < v->lineList->count()) {
            QListWidgetItem *item = v->lineList->item(n);
            item->setBackground(QColor(red, green, blue));
            item->setForeground(QColor(red, green, blue).lightness() < 128 ? Qt::white : Qt::black);
        }
    }
}

ANATOMY_EXPORT int AnatomyControl(const char *command, char *out, int outSize)
{
    State &s = state();
    const QByteArray cmd(command ? command : "");
    if (cmd == "reset") {
        for (auto &entry : s.viewers) {
            if (entry.second.window)
                entry.second.window->close();
        }
        s.viewers.clear();
        s.calls.clear();
        return answer({}, out, outSize);
    }
    if (cmd == "calls")
        return answer(s.calls.join(QLatin1Char('\n')).toUtf8(), out, outSize);
    if (cmd == "windows") {
        int open = 0;
        for (auto &entry : s.viewers)
            open += entry.second.window ? 1 : 0;
        return answer(QByteArray::number(open), out, outSize);
    }
    if (cmd == "window") {
        QStringList text;
        if (!s.viewers.empty()) {
            const Viewer &v = s.viewers.rbegin()->second;
            for (int organ : v.organOrder)
                text.append(QStringLiteral("organ %1 class %2").arg(organ).arg(v.organClass.at(organ)));
            for (int i = 0; i < v.lines.size(); ++i) {
                const QColor c = i < v.lineColors.size() ? v.lineColors[i] : QColor();
                text.append(QStringLiteral("line %1 %2,%3,%4").arg(v.lines[i]).arg(c.red()).arg(c.green()).arg(c.blue()));
            }
        }
        return answer(text.join(QLatin1Char('\n')).toUtf8(), out, outSize);
    }
    return -1;
}
