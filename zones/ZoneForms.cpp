/*
 * Holds two modal dialogs and the widgets they use. TFormDiag_D1 edits a point's prescription as a
 * list of step rows; each row has a colour swatch or a signal picture, a frequency, a duration and
 * a down/up choice. TFormDiag_D2 lets the user pick one of five signal kinds. Execute stores the
 * PrescriptionHost, FormShow builds rows from the host's stored text, and the save button writes
 * the shown rows back through WritePointPrescription. Every close goes through done, so FormClose
 * can notify the host and drop the rows. Rows are placed at fixed 32-pixel steps and hold raw
 * widget pointers that stay valid until dropList.
 */
#include "zones/ZoneForms.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"
#include "platform/WinColor.h"
#include "zones/ZoneWidgets.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <cfloat>

FormOnFirstUse<TFormDiag_D1> FormDiag_D1("FormDiag_D1");
FormOnFirstUse<TFormDiag_D2> FormDiag_D2("FormDiag_D2");

using namespace zones;

namespace {

// Row n starts at top 5 + 32 × (n − 1), so the third row starts at 69.
constexpr int kRowStep = 32;
constexpr int kFirstRowTop = 5;

QString swatchStyle(int32_t colorRef)
{
    return QStringLiteral("background: %1; border: none;").arg(plat::fromColorRef(uint32_t(colorRef)).name());
}

} // namespace

// ---- FrequencySpinBox ------------------------------------------------------------------------

FrequencySpinBox::FrequencySpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    // The spin box rounds every value to its decimals: as many as a double can carry.
    setDecimals(DBL_MAX_10_EXP + DBL_DIG);
    setRange(0, 1e9);
    setValue(1);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

QString FrequencySpinBox::textFromValue(double value) const
{
    return FormatFrequency(value);
}

// Text that does not parse keeps the current value rather than becoming 0.
double FrequencySpinBox::valueFromText(const QString &t) const
{
    double v = 0;
    return ParseFrequency(t, &v) ? v : value();
}

// Only digits, '.' and ',' may be typed. Text made of these that ParseFrequency rejects stays
// Intermediate, so editing can continue.
QValidator::State FrequencySpinBox::validate(QString &t, int &) const
{
    if (t.isEmpty())
        return QValidator::Intermediate;
    for (QChar c : t) {
        if (!c.isDigit() && c != u'.' && c != u',')
            return QValidator::Invalid;
    }
    double v = 0;
    return ParseFrequency(t, &v) ? QValidator::Acceptable : QValidator::Intermediate;
}

// ---- StepRow ------------------------------------------------------------------------------

QList<QWidget *> StepRow::controls() const
{
    // Radios is a QButtonGroup, not a widget, so it is left out here and dropList deletes it
    // separately.
    return {Swatch, SignalPicture, FrequencyEdit, DurationEdit, NumberLabel, UpRadio, DownRadio,
            Frame, Separator, HzLabel, SecLabel};
}

// ---- TFormDiag_D1 -------------------------------------------------------------------------

TFormDiag_D1::TFormDiag_D1(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(LangText("FormDiag_D1", "Compounding of a point"));
    // The five buttons are narrow: their captions take the whole width.
    setStyleSheet(QStringLiteral("QPushButton { padding: 2px 1px; }"));
    NameScrollArea(spSkinScrollBoxDiag_DD1, [] { return LangText("FormDiag_D1spSkinScrollBoxDiag_DD1Name", "steps"); });
    connect(spSkinButtonDiag_DD1, &QPushButton::clicked, this, &TFormDiag_D1::spSkinButtonDiag_DD1Click);
    connect(spSkinButtonDiag_DD2, &QPushButton::clicked, this, &TFormDiag_D1::spSkinButtonDiag_DD2Click);
    connect(spSkinButtonDiag_DD3, &QPushButton::clicked, this, &TFormDiag_D1::spSkinButtonDiag_DD3Click);
    connect(spSkinButtonDiag_DD4, &QPushButton::clicked, this, &TFormDiag_D1::spSkinButtonDiag_DD4Click);
    connect(spSkinButtonDiag_DD5, &QPushButton::clicked, this, &TFormDiag_D1::spSkinButtonDiag_DD5Click);
}

TFormDiag_D1::~TFormDiag_D1() = default;

// The host is set before FormShow because FormShow reads the stored prescription and addRow reads
// the radio captions from it.
void TFormDiag_D1::Execute(PrescriptionHost *host)
{
    host_ = host;
    FormShow();
    exec();
}

void TFormDiag_D1::showSelected(StepRow *row, bool selected)
{
    // A selected row shows its number larger and in red. adjustSize refits the label to the new
    // font.
    row->NumberLabel->setStyleSheet(selected ? QStringLiteral("color: #ff0000; font-size: 12pt;")
                                             : QStringLiteral("font-size: 8pt;"));
    row->NumberLabel->adjustSize();
}

void TFormDiag_D1::endSelection()
{
    if (StepSelected && current_)
        showSelected(current_, false);
    StepSelected = false;
}

// Adds a row below the last one and makes it current. The row is owned by steps_ until dropList,
// which keeps the lambdas' captured pointer valid.
StepRow *TFormDiag_D1::addRow(bool colourStep)
{
    endSelection();
    auto row = std::make_unique<StepRow>();
    StepRow *r = row.get();
    QWidget *area = stepRowsArea;
    // The first row after an empty list restarts the layout at top 5 and the numbering at 1.
    if (steps_.empty()) {
        NextStepTop = kFirstRowTop;
        StepCount = 1;
        StepNumber = 1;
    } else {
        NextStepTop += kRowStep;
        ++StepCount;
        ++StepNumber;
    }
    const int t = NextStepTop;
    r->Top = t;
    r->Number = StepNumber;

    r->Frame = new QFrame(area);
    r->Frame->setFrameShape(QFrame::Panel);
    r->Frame->setFrameShadow(QFrame::Sunken);
    r->Frame->setGeometry(29, t, 31, 18);
    r->Swatch = new ClickLabel(area);
    r->Swatch->setGeometry(30, t, 29, 17);
    r->Swatch->setStyleSheet(swatchStyle(r->Color));
    r->Swatch->setAccessibleName(LangText("StepColour", "colour of step %1").arg(StepNumber));
    r->Swatch->setToolTip(LangText("spSkinButtonDiag_DD1", "color"));
    r->SignalPicture = new ClickLabel(area);
    r->SignalPicture->setGeometry(30, t, 29, 17);
    r->SignalPicture->setScaledContents(true);
    r->SignalPicture->setPixmap(SignalPicture(1));
    r->SignalPicture->setAccessibleName(LangText("StepSignal", "signal of step %1").arg(StepNumber));
    r->SignalPicture->setToolTip(LangText("spSkinButtonDiag_DD2", "frequency"));
    r->FrequencyEdit = new FrequencySpinBox(area);
    r->FrequencyEdit->setGeometry(77, t, 81, 20);
    r->FrequencyEdit->setAccessibleName(LangText("StepFrequency", "frequency of step %1, Hz").arg(StepNumber));
    r->HzLabel = new QLabel(LangText("HzD", "Hz"), area);
    r->HzLabel->move(161, t + 3);
    r->DurationEdit = new QSpinBox(area);
    r->DurationEdit->setRange(0, 900);
    r->DurationEdit->setValue(10);
    r->DurationEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    r->DurationEdit->setGeometry(186, t, 41, 20);
    r->DurationEdit->setAccessibleName(LangText("StepDuration", "duration of step %1, seconds").arg(StepNumber));
    r->SecLabel = new QLabel(LangText("SecD", "Sec"), area);
    r->SecLabel->move(232, t + 3);
    r->NumberLabel = new ClickLabel(area);
    r->NumberLabel->move(5, t + 2);
    r->NumberLabel->setText(QString::number(StepNumber));
    showSelected(r, false);
    // Without a host the radios have no caption.
    r->DownRadio = new QRadioButton(host_ ? host_->DownCaption() : QString(), area);
    r->DownRadio->setGeometry(261, t, 57, 20);
    r->UpRadio = new QRadioButton(host_ ? host_->UpCaption() : QString(), area);
    r->UpRadio->setGeometry(317, t, 80, 20);
    r->Radios = new QButtonGroup(area);
    r->Radios->addButton(r->DownRadio);
    r->Radios->addButton(r->UpRadio);
    r->DownRadio->setChecked(true);
    r->Separator = new QFrame(area);
    r->Separator->setFrameShape(QFrame::HLine);
    r->Separator->setFrameShadow(QFrame::Sunken);
    r->Separator->setGeometry(1, t + 26, 375, 9);
    // Kind 1 matches the picture set just above.
    r->SignalKind = 1;
    // Exactly one of swatch and signal picture is visible. The loop shows the other controls
    // explicitly because they are created inside an area that may already be on screen.
    r->Swatch->setVisible(colourStep);
    r->SignalPicture->setVisible(!colourStep);
    for (QWidget *w : r->controls()) {
        if (w != r->Swatch && w != r->SignalPicture)
            w->show();
    }

    connect(r->NumberLabel, &ClickLabel::clicked, this, [this, r] { spSkinStdLabel1Click(r); });
    connect(r->Swatch, &ClickLabel::clicked, this, [this, r] { LabelDiag_DD1Click(r); });
    connect(r->SignalPicture, &ClickLabel::clicked, this, [this, r] { Image1Click(r); });
    connect(r->FrequencyEdit, &QAbstractSpinBox::editingFinished, this, [this, r] { spSkinSpinEdit1Change(r); });
    connect(r->DurationEdit, &QAbstractSpinBox::editingFinished, this, [this, r] { spSkinTimeEdit1Change(r); });

    steps_.push_back(std::move(row));
    current_ = r;
    // The area never gets lower than 164. With three rows NextStepTop is 69, and 69 + 32 + 4 =
    // 105, so the height stays 164. A sixth row at 165 grows it to 201.
    area->resize(area->width(), std::max(164, NextStepTop + kRowStep + 4));
    return r;
}

void TFormDiag_D1::spSkinButtonDiag_DD1Click()
{
    addRow(true);
}

void TFormDiag_D1::spSkinButtonDiag_DD2Click()
{
    addRow(false);
}

void TFormDiag_D1::spSkinStdLabel1Click(StepRow *row)
{
    endSelection();
    current_ = row;
    StepSelected = true;
    showSelected(row, true);
}

// Deleting hides the row and flags it not Shown, but keeps it in steps_. Each shown row below it
// moves up one step and is renumbered. With rows 1, 2, 3 at tops 5, 37, 69, deleting row 2 moves
// row 3 to top 37 as number 2. The next added row then takes top 69 as number 3.
void TFormDiag_D1::spSkinButtonDiag_DD3Click()
{
    if (!StepSelected || !current_) {
        plat::showMessage(LangText("SetColorLD", "Select line"), this);
        return;
    }
    if (!plat::askYesNo(LangText("DeleteColorD", "Do you want to remove line?"), QString(), this))
        return;
    StepRow *row = current_;
    for (QWidget *w : row->controls())
        w->hide();
    row->Shown = false;
    bool later = false;
    for (const auto &r : steps_) {
        if (r.get() == row) {
            later = true;
            continue;
        }
        if (!later || !r->Shown)
            continue;
        for (QWidget *w : r->controls())
            w->move(w->x(), w->y() - kRowStep);
        r->Top -= kRowStep;
        r->Number -= 1;
        r->NumberLabel->setText(QString::number(r->Number));
        r->NumberLabel->adjustSize();
    }
    --StepNumber;
    NextStepTop -= kRowStep;
    StepSelected = false;
    // When the last shown row is deleted, the list is dropped entirely, so the hidden rows go too.
    if (StepNumber == 0)
        dropList();
}

// Deletes every row's widgets and button group and resets the counters, so the next addRow starts
// again at top 5 with number 1.
void TFormDiag_D1::dropList()
{
    for (const auto &r : steps_) {
        for (QWidget *w : r->controls())
            delete w;
        delete r->Radios;
    }
    steps_.clear();
    current_ = nullptr;
    NextStepTop = kFirstRowTop;
    StepCount = 1;
    StepNumber = 1;
    StepSelected = false;
}

void TFormDiag_D1::spSkinButtonDiag_DD4Click()
{
    if (steps_.empty())
        return;
    if (!plat::askYesNo(LangText("DeleteColorAllD", "Do you want to remove all existing lines?"), QString(), this))
        return;
    dropList();
}

void TFormDiag_D1::LabelDiag_DD1Click(StepRow *row)
{
    // Cancelling the colour dialog leaves the colour and the selection unchanged.
    QColor c = plat::fromColorRef(uint32_t(row->Color));
    if (!plat::colorDialog(c, QString(), this))
        return;
    endSelection();
    row->Color = int32_t(plat::toColorRef(c));
    row->Swatch->setStyleSheet(swatchStyle(row->Color));
}

void TFormDiag_D1::Image1Click(StepRow *row)
{
    endSelection();
    current_ = row;
    if (!FormDiag_D2)
        return;
    const int kind = FormDiag_D2->Execute();
    // A kind outside 1 to 5 leaves the row unchanged. Execute returns 0 when the chooser closes
    // without a click.
    if (kind < 1 || kind > 5)
        return;
    row->SignalKind = kind;
    row->SignalPicture->setPixmap(SignalPicture(kind));
}

void TFormDiag_D1::spSkinSpinEdit1Change(StepRow *row)
{
    endSelection();
    row->FrequencyEdit->setValue(row->FrequencyEdit->value());
}

void TFormDiag_D1::spSkinTimeEdit1Change(StepRow *row)
{
    endSelection();
    row->DurationEdit->setValue(row->DurationEdit->value());
}

// closed_ is cleared so that this showing will notify the host once on close. "%" is the stored
// value for "no prescription", which opens an empty list.
void TFormDiag_D1::FormShow()
{
    closed_ = false;
    const QString stored = host_ ? host_->SelectedPrescription() : QStringLiteral("%");
    if (stored == QLatin1String("%"))
        return;
    const ReadResult<PrescriptionStep> read = ReadPointPrescription(stored);
    // Steps that were read are shown even when reading stopped with an error. The error is logged
    // and shown after the rows are built.
    for (const PrescriptionStep &s : read.items) {
        StepRow *r = addRow(s.colorShown);
        r->Color = s.color;
        r->Swatch->setStyleSheet(swatchStyle(s.color));
        r->SignalPicture->setPixmap(SignalPicture(s.signalKind));
        r->SignalPicture->setVisible(s.signalShown);
        r->FrequencyEdit->setValue(s.frequency);
        r->FrequencyText = s.frequencyText;
        r->DurationEdit->setValue(s.duration);
        r->SignalKind = s.signalKind;
        // Exclusivity is switched off so the stored flags can be applied as they are, including
        // neither choice checked. When both flags are set, only Up stays checked.
        r->Radios->setExclusive(false);
        r->DownRadio->setChecked(s.lower);
        r->UpRadio->setChecked(s.upper);
        if (s.upper)
            r->DownRadio->setChecked(false);
        r->Radios->setExclusive(true);
    }
    if (!read.ok()) {
        WriteLog(QStringLiteral("ERROR ") + read.error);
        plat::messageBox(read.error, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
    }
}

QList<PrescriptionStep> TFormDiag_D1::ShownSteps() const
{
    QList<PrescriptionStep> out;
    for (const auto &r : steps_) {
        if (!r->Shown)
            continue;
        PrescriptionStep s;
        s.color = r->Color;
        // Visibility is measured against the rows area, so it holds whether or not the dialog
        // itself is on screen.
        s.colorShown = r->Swatch->isVisibleTo(stepRowsArea);
        s.frequency = r->FrequencyEdit->value();
        s.frequencyText = r->FrequencyText; // written back while the value is unchanged
        s.duration = r->DurationEdit->value();
        s.signalKind = r->SignalKind;
        s.signalShown = r->SignalPicture->isVisibleTo(stepRowsArea);
        s.upper = r->UpRadio->isChecked();
        s.lower = r->DownRadio->isChecked();
        out.append(s);
    }
    return out;
}

void TFormDiag_D1::spSkinButtonDiag_DD5Click()
{
    if (!plat::askYesNo(LangText("SaveColorD", "Save all and exit?"), QString(), this))
        return;
    QString written = QStringLiteral("%");
    // With no rows, "%" is written and a warning is shown, but the dialog still closes as saved.
    if (!steps_.empty()) {
        endSelection();
        written = WritePointPrescription(ShownSteps());
    } else {
        plat::showMessage(LangText("ColorErrorD", "Presence of point without the medical information is undesirable"),
                          this);
    }
    if (host_)
        host_->SetSelectedPrescription(written);
    done(QDialog::Accepted);
}

void TFormDiag_D1::FormClose()
{
    // The guard keeps the host from being told twice when done is reached more than once in one
    // showing.
    if (closed_)
        return;
    closed_ = true;
    if (host_)
        host_->PrescriptionFormClosed();
    dropList();
}

void TFormDiag_D1::done(int r)
{
    // Accept and reject both end in done, so every way of closing clears the rows and tells the
    // host.
    FormClose();
    QDialog::done(r);
}

// ---- TFormDiag_D2 -------------------------------------------------------------------------

TFormDiag_D2::TFormDiag_D2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDiag_D2"));
    setWindowTitle(QStringLiteral("Выбор сигнала"));
    setFixedSize(238, 116);
    static const char *names[5] = {"triangle", "square", "user", "zigzag", "sine arch"};
    static const QPoint places[5] = {{21, 21}, {93, 21}, {165, 21}, {21, 61}, {93, 61}};
    // Kinds 1 to 5 get the five pictures, laid out as three in the first row and two in the
    // second. A click records the kind and closes the dialog.
    for (int kind = 1; kind <= 5; ++kind) {
        auto *image = new ClickLabel(this);
        image->setObjectName(QStringLiteral("ImageD%1").arg(kind));
        image->setGeometry(QRect(places[kind - 1], QSize(49, 29)));
        image->setScaledContents(true);
        image->setPixmap(SignalPicture(kind));
        image->setAccessibleName(QLatin1String(names[kind - 1]));
        image->setToolTip(QLatin1String(names[kind - 1]));
        connect(image, &ClickLabel::clicked, this, [this, kind] { ImageClick(kind); });
    }
}

int TFormDiag_D2::Execute()
{
    // Reset before each showing, so closing without a click returns 0.
    chosen_ = 0;
    exec();
    return chosen_;
}

void TFormDiag_D2::ImageClick(int kind)
{
    chosen_ = kind;
    accept();
}
