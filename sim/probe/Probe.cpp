// A simulated measuring probe behind the device-library entry points. Built twice:
// device1.so with every entry point, and lite-probe.so (PROBE_LITE) without GETHID,
// DEBLOCK, SETBEEP and GETDLLINFO and with the three-byte SETCOLOR of other libraries.
// See ProbeControl.h for the script and the control entry points.

#include "ProbeControl.h"

#include "device/Calibration.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Every entry point below is exported with C linkage, so a caller can resolve it by its plain
// name.
#define PROBE_EXPORT extern "C"

namespace {

// One GETDATA answer: result becomes the return value, status goes to readBuff[0], raw is split
// big-endian over readBuff[1] and readBuff[2], and flag goes to readBuff[3].
struct Sample {
    uint8_t result;
    uint8_t status;
    unsigned raw;
    uint8_t flag;
};

// One sample line of a script; count is how many GETDATA calls it answers, and a count of 0 is
// accepted and simply skipped when the script runs.
struct ScriptLine {
    enum Kind { Touch, Lift, Idle, Gone } kind = Idle;
    int count = 1;
    int value = 0;    // reading, or raw value when raw is set
    bool raw = false;
    int jitter = 0;
};

// openDelay and id keep their "not given" values unless the script sets them, so applyScript then
// leaves the probe's current delay and identifier alone.
struct Script {
    std::vector<ScriptLine> lines;
    bool repeat = false;
    int openDelay = -1;    // -1: not given
    std::string id;        // empty: not given
};

// Parses into a local Script and copies it to out only after the last line, so on any bad line it
// answers false and out keeps what it held. Unknown commands, a missing or negative count and
// out-of-range readings fail; blank and comment-only lines are skipped.
bool parseScript(const std::string &text, Script &out)
{
    Script s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Everything from the first '#' on is dropped before the words are read, so any line may
        // end in a comment.
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream ls(line);
        std::string cmd;
        if (!(ls >> cmd))
            continue;
        if (cmd == "repeat") {
            s.repeat = true;
            continue;
        }
        if (cmd == "id") {
            ls >> s.id;
            // Longer identifiers are cut to 11 characters, which leaves the last of the 12 id
            // bytes as a terminator.
            if (s.id.size() > 11)
                s.id.resize(11);
            continue;
        }
        int n = 0;
        // Every other command needs a non-negative count as its second word; "touch" without one
        // fails here, before its reading is looked at.
        if (!(ls >> n) || n < 0)
            return false;
        if (cmd == "open-delay") {
            s.openDelay = n;
            continue;
        }
        ScriptLine l;
        l.count = n;
        if (cmd == "touch") {
            l.kind = ScriptLine::Touch;
            std::string word;
            if (!(ls >> word))
                return false;
            // The word after the count is either "raw", followed by a value in 0..65535, or the
            // reading itself in 0..200.
            if (word == "raw") {
                l.raw = true;
                if (!(ls >> l.value) || l.value < 0 || l.value > 65535)
                    return false;
            } else {
                char *end = nullptr;
                // strtol must consume the whole word, so "62x" or "6.5" makes the script fail.
                l.value = int(std::strtol(word.c_str(), &end, 10));
                if (*end != '\0' || l.value < 0 || l.value > 200)
                    return false;
            }
            // The jitter is optional; when it is missing or unreadable it is 0, which means no
            // variation.
            if (!(ls >> l.jitter))
                l.jitter = 0;
        } else if (cmd == "lift") {
            l.kind = ScriptLine::Lift;
        } else if (cmd == "idle") {
            l.kind = ScriptLine::Idle;
        } else if (cmd == "gone") {
            l.kind = ScriptLine::Gone;
        } else {
            return false;
        }
        s.lines.push_back(l);
    }
    out = s;
    return true;
}

// A 24-point test: each point touched for 3.5 s with a reading that wanders a little, then
// the probe lifted for 1.5 s; over and over.
std::string demoScript()
{
    // One reading per point of the 24-point demo test.
    static const int readings[24] = {62, 71, 55, 84, 48, 66, 59, 77, 92, 51, 68, 73,
                                     80, 45, 63, 58, 88, 70, 54, 97, 61, 49, 75, 67};
    // open-delay 0 lets OPEN answer at once. Each touch 35 / lift 15 pair lasts 50 GETDATA calls.
    // Because repeat starts over at the first line, the leading lift 10 begins every cycle.
    std::string s = "open-delay 0\nid Q7SIM-0001\nlift 10\n";
    for (int r : readings)
        s += "touch 35 " + std::to_string(r) + " 3\nlift 15\n";
    s += "repeat\n";
    return s;
}

class ProbeWindow;

// The one shared state of the simulated device, reached through probe(); both the device entry
// points and the control entry points read and change it directly.
struct Probe {
    std::deque<Sample> queue;
    Script script;
    // Set to false by q7probe_reset, after which GETDATA answers "no new sample" once the queue is
    // empty, until a script is set.
    bool scriptActive = true;
    // The script position: the index of the current line and how many of its count have been
    // answered so far.
    size_t line = 0;
    int withinLine = 0;
    // openDelay is the number of OPEN calls to refuse; openCalls counts the refusals so far and is
    // not reset by a successful OPEN.
    int openDelay = 0;
    int openCalls = 0;
    bool open = false;
    bool plugged = true;
    uint8_t id[12] = {};
    std::vector<std::string> calls;
    // The seed of the jitter generator; its fixed start gives the same sequence of varied readings
    // on every run.
    uint32_t seed = 12345;
    bool initialised = false;
    // The QPointer turns null when the window is destroyed, so GETDATA goes back to the script and
    // ensureWindow may build a new window.
    QPointer<QWidget> window;
    // The last state of the window's Touch button and slider; windowReading also sets the slider's
    // first position.
    bool windowTouching = false;
    int windowReading = 80;
    QLabel *windowState = nullptr;

    // Zeroes all 12 bytes, then copies at most 11, so the identifier always ends in a zero byte.
    // "Q7SIM-0001" fills 10 bytes and leaves two zeros.
    void setId(const std::string &text)
    {
        std::memset(id, 0, sizeof id);
        std::memcpy(id, text.data(), std::min<size_t>(text.size(), 11));
    }

    // Replaces the script and restarts it at its first line. The open delay and the identifier
    // change only when the script gave them, and openCalls is left as it is.
    void applyScript(const Script &s)
    {
        script = s;
        scriptActive = true;
        line = 0;
        withinLine = 0;
        if (s.openDelay >= 0)
            openDelay = s.openDelay;
        if (!s.id.empty())
            setId(s.id);
    }

    // A linear congruential step on the 32-bit seed picks d in [-jitter, jitter]. For jitter 3 the
    // modulus is 7, (seed>>16)%7 is 0..6 and d is -3..3, so reading 62 becomes 59..65. The result
    // is then clamped to 1..200.
    int jittered(int value, int jitter)
    {
        if (jitter <= 0)
            return value;
        seed = seed * 1103515245u + 12345u;
        const int d = int((seed >> 16) % unsigned(2 * jitter + 1)) - jitter;
        const int v = value + d;
        return v < 1 ? 1 : (v > 200 ? 200 : v);
    }

    Sample scriptSample()
    {
        // With no script, or a script without sample lines, the answer is "no new sample".
        if (!scriptActive || script.lines.empty())
            return {1, 0, 0, 0};
        // Steps past lines whose count is used up, including lines with count 0.
        while (line < script.lines.size() && withinLine >= script.lines[line].count) {
            ++line;
            withinLine = 0;
        }
        // Past the last line without repeat, the script stays finished and every later call
        // answers idle.
        if (line >= script.lines.size()) {
            if (!script.repeat)
                return {1, 0, 0, 0};
            line = 0;
            withinLine = 0;
            // If every count is 0, starting over would find no sample; answering idle here keeps
            // the loop below from running past the end.
            bool any = false;
            for (const ScriptLine &l : script.lines)
                any = any || l.count > 0;
            if (!any)
                return {1, 0, 0, 0};
            // This loop ends, because the check above proved that some line has a count above 0.
            while (withinLine >= script.lines[line].count) {
                ++line;
                withinLine = 0;
            }
        }
        const ScriptLine &l = script.lines[line];
        // Counted before the answer is built, so the next call sees this sample as used.
        ++withinLine;
        switch (l.kind) {
        case ScriptLine::Touch:
            // Touch and lift both answer status 6: touch with the raw value, given directly or
            // from RawForReading of the jittered reading, and lift with raw 0. Gone returns 0 as
            // the result.
            if (l.raw)
                return {1, 6, unsigned(l.value), 0};
            return {1, 6, RawForReading(jittered(l.value, l.jitter)), 0};
        case ScriptLine::Lift:
            return {1, 6, 0, 0};
        case ScriptLine::Idle:
            return {1, 0, 0, 0};
        case ScriptLine::Gone:
            return {0, 0, 0, 0};
        }
        // Reached only if kind holds a value outside the enum.
        return {1, 0, 0, 0};
    }

    void init();
    void ensureWindow();
    void note(const std::string &text);
};

// A function-local static built on first use; the initialised flag makes init, which loads the
// script, run on the first call only.
Probe &probe()
{
    static Probe p;
    if (!p.initialised)
        p.init();
    return p;
}

// The script is chosen when the library is loaded.
const bool scriptChosenAtLoad = (probe(), true);

// Falls back in order: a readable and parsable file named by Q7_PROBE_SCRIPT, otherwise the demo.
// Each failure prints to stderr and carries on.
void Probe::init()
{
    initialised = true;
    setId("Q7SIM-0001");
    Script s;
    std::string text = demoScript();
    // An unset or empty variable keeps the demo text.
    if (const char *file = std::getenv("Q7_PROBE_SCRIPT"); file && *file) {
        std::ifstream in(file);
        if (in) {
            std::stringstream buf;
            buf << in.rdbuf();
            text = buf.str();
        } else {
            std::fprintf(stderr, "simulated probe: cannot read the script %s, using the demo\n", file);
        }
    }
    if (!parseScript(text, s)) {
        std::fprintf(stderr, "simulated probe: the script cannot be read, using the demo\n");
        // The demo text always parses, so s then holds the demo.
        parseScript(demoScript(), s);
    }
    applyScript(s);
}

void Probe::note(const std::string &text)
{
    // The log grows until it holds more than 200000 entries; then the oldest 100000 are dropped at
    // once, which shifts every index read through q7probe_call.
    calls.push_back(text);
    if (calls.size() > 200000)
        calls.erase(calls.begin(), calls.begin() + 100000);
    // GETDATA is left out of the label so that polling does not hide the last other call; the
    // label shows whether the probe was open when the call arrived.
    if (windowState && text != "GETDATA")
        windowState->setText(QString::fromStdString((open ? "open; last call: " : "closed; last call: ") + text));
}

void Probe::ensureWindow()
{
    // Built lazily from OPEN or GETDATA, at most one window at a time, and only when
    // Q7_PROBE_WINDOW is a nonzero integer.
    if (window || qEnvironmentVariableIntValue("Q7_PROBE_WINDOW") == 0)
        return;
    // Widgets need a QApplication; under a plain QCoreApplication, or with no application, no
    // window is made.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A top-level tool window that owns every widget created below with w as parent.
    auto *w = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    w->setObjectName(QStringLiteral("SimulatedProbe"));
    w->setWindowTitle(QStringLiteral("Simulated probe"));
    auto *layout = new QVBoxLayout(w);
    windowState = new QLabel(QStringLiteral("closed"), w);
    auto *touch = new QPushButton(QStringLiteral("Touch"), w);
    touch->setCheckable(true);
    touch->setToolTip(QStringLiteral("Held down: the probe touches the point"));
    auto *valueLabel = new QLabel(w);
    auto *slider = new QSlider(Qt::Horizontal, w);
    slider->setRange(1, 200);
    slider->setValue(windowReading);
    valueLabel->setText(QStringLiteral("Reading: %1").arg(windowReading));
    auto *plug = new QCheckBox(QStringLiteral("Plugged in"), w);
    plug->setChecked(plugged);
    layout->addWidget(windowState);
    layout->addWidget(touch);
    layout->addWidget(valueLabel);
    layout->addWidget(slider);
    layout->addWidget(plug);
    // Each connection uses w as its context, so it ends when the window is destroyed.
    QObject::connect(touch, &QPushButton::toggled, w, [this](bool on) { windowTouching = on; });
    QObject::connect(slider, &QSlider::valueChanged, w, [this, valueLabel](int v) {
        windowReading = v;
        valueLabel->setText(QStringLiteral("Reading: %1").arg(v));
    });
    QObject::connect(plug, &QCheckBox::toggled, w, [this](bool on) { plugged = on; });
    // Clears the label pointer when the window goes, so note stops writing to a deleted label.
    QObject::connect(w, &QObject::destroyed, [this] { windowState = nullptr; });
    w->resize(220, 150);
    w->show();
    window = w;
}

} // namespace

// ---- entry points of a device library ----

PROBE_EXPORT uint8_t OPEN(void)
{
    Probe &p = probe();
    p.ensureWindow();
    p.note("OPEN");
    if (!p.plugged)
        return 0;
    // With openDelay 2, the first two plugged-in calls answer 0, and the third and every later
    // call answer 1. A call while unplugged answers 0 without counting toward the delay.
    if (p.openCalls < p.openDelay) {
        ++p.openCalls;
        return 0;
    }
    p.open = true;
    return 1;
}

// readBuff may be null; then only the return value is delivered.
PROBE_EXPORT uint8_t GETDATA(uint8_t *readBuff)
{
    Probe &p = probe();
    p.ensureWindow();
    p.note("GETDATA");
    Sample s{1, 0, 0, 0};
    // Unplugged: answers 0 and leaves the queue untouched, so queued samples wait until the probe
    // is plugged in again.
    if (!p.plugged) {
        s = {0, 0, 0, 0};
    } else if (!p.queue.empty()) {
        s = p.queue.front();
        p.queue.pop_front();
    } else if (p.window) {
        // The window always answers status 6; raw 0 while the Touch button is released means
        // lifted.
        s = {1, 6, p.windowTouching ? RawForReading(p.windowReading) : 0u, 0};
    } else {
        s = p.scriptSample();
    }
    if (readBuff) {
        readBuff[0] = s.status;
        // Big-endian raw: 0x1234 gives readBuff[1] = 0x12 and readBuff[2] = 0x34. Bits above 16
        // are dropped.
        readBuff[1] = uint8_t((s.raw >> 8) & 0xFF);
        readBuff[2] = uint8_t(s.raw & 0xFF);
        readBuff[3] = s.flag;
    }
    return s.result;
}

PROBE_EXPORT void CLOSE(void)
{
    Probe &p = probe();
    // CLOSE is always accepted, even while unplugged, and leaves openCalls as it is.
    p.open = false;
    p.note("CLOSE");
}

#ifdef PROBE_LITE
PROBE_EXPORT void SETCOLOR(uint8_t c1, uint8_t c2, uint8_t c3)
{
    probe().note("SETCOLOR " + std::to_string(c1) + ' ' + std::to_string(c2) + ' ' + std::to_string(c3));
}
#else
PROBE_EXPORT uint8_t SETCOLOR(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency)
{
    Probe &p = probe();
    p.note("SETCOLOR " + std::to_string(c1) + ' ' + std::to_string(c2) + ' ' + std::to_string(c3) + ' '
           + std::to_string(frequency));
    // Answers 1 only when plugged in and frequency is at most 50; the call is logged either way.
    return p.plugged && frequency <= 50 ? 1 : 0;
}

PROBE_EXPORT void GETHID(uint8_t *buffer12)
{
    Probe &p = probe();
    p.note("GETHID");
    // Copies all 12 bytes, trailing zeros included; a null buffer only logs the call.
    if (buffer12)
        std::memcpy(buffer12, p.id, sizeof p.id);
}

PROBE_EXPORT void DEBLOCK(uint8_t flag)
{
    probe().note("DEBLOCK " + std::to_string(flag));
}

PROBE_EXPORT void SETBEEP(uint8_t a, uint8_t b, uint8_t c)
{
    probe().note("SETBEEP " + std::to_string(a) + ' ' + std::to_string(b) + ' ' + std::to_string(c));
}

PROBE_EXPORT void GETDLLINFO(void *buffer252, void *buffer4)
{
    probe().note("GETDLLINFO");
    // snprintf writes at most 252 bytes, terminator included.
    if (buffer252)
        std::snprintf(static_cast<char *>(buffer252), 252, "Q7 simulated probe");
    if (buffer4) {
        const uint8_t version[4] = {1, 0, 0, 0};
        std::memcpy(buffer4, version, 4);
    }
}
#endif

// ---- control entry points ----

PROBE_EXPORT void q7probe_reset(void)
{
    // Leaves the window and the jitter seed alone, so varied readings continue their sequence
    // after a reset.
    Probe &p = probe();
    p.queue.clear();
    p.calls.clear();
    p.script = Script{};
    // With scriptActive false, GETDATA answers only queued samples, or idle, until
    // q7probe_set_script.
    p.scriptActive = false;
    p.line = 0;
    p.withinLine = 0;
    p.openDelay = 0;
    p.openCalls = 0;
    p.open = false;
    p.plugged = true;
    p.setId("Q7SIM-0001");
}

// Returns the number of touch, lift, idle and gone lines; "repeat", "id" and "open-delay" are not
// counted, so the demo gives 49 (one lift plus 24 touch/lift pairs).
PROBE_EXPORT int q7probe_set_script(const char *text)
{
    Script s;
    if (!text || !parseScript(text, s))
        return -1;
    probe().applyScript(s);
    return int(s.lines.size());
}

PROBE_EXPORT void q7probe_set_open_delay(int calls)
{
    Probe &p = probe();
    // A negative count means no delay; the refusal counter restarts, so the new delay applies from
    // the next OPEN.
    p.openDelay = calls < 0 ? 0 : calls;
    p.openCalls = 0;
}

PROBE_EXPORT void q7probe_set_id(const uint8_t *bytes, int count)
{
    Probe &p = probe();
    std::memset(p.id, 0, sizeof p.id);
    // A count above 12 is cut to 12; a zero or negative count, or null bytes, leave all 12 bytes
    // zero.
    if (bytes && count > 0)
        std::memcpy(p.id, bytes, size_t(std::min(count, 12)));
}

PROBE_EXPORT void q7probe_set_plugged(int plugged)
{
    probe().plugged = plugged != 0;
}

PROBE_EXPORT void q7probe_push(uint8_t result, uint8_t status, unsigned raw, uint8_t flag, int times)
{
    Probe &p = probe();
    // A times of 0 or less queues nothing; raw is masked to 16 bits, so 0x12345 is queued as
    // 0x2345.
    for (int i = 0; i < times; ++i)
        p.queue.push_back({result, status, raw & 0xFFFFu, flag});
}

PROBE_EXPORT void q7probe_push_reading(int reading, int times)
{
    // A reading of 0 or less queues raw 0 (lifted); above 200 it is clamped, so 250 queues
    // RawForReading(200).
    q7probe_push(1, 6, reading <= 0 ? 0u : RawForReading(reading > 200 ? 200 : reading), 0, times);
}

PROBE_EXPORT int q7probe_queued(void)
{
    return int(probe().queue.size());
}

PROBE_EXPORT int q7probe_call_count(void)
{
    return int(probe().calls.size());
}

PROBE_EXPORT const char *q7probe_call(int index)
{
    Probe &p = probe();
    // An out-of-range index gives an empty string literal rather than failing.
    if (index < 0 || size_t(index) >= p.calls.size())
        return "";
    // Points into the log, so a later logged call or a clear may invalidate it; copy the text
    // before the next entry point call.
    return p.calls[size_t(index)].c_str();
}

PROBE_EXPORT void q7probe_clear_calls(void)
{
    probe().calls.clear();
}

PROBE_EXPORT int q7probe_is_open(void)
{
    return probe().open ? 1 : 0;
}
