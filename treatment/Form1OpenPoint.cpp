// The open-point tab of the treatment page (spSkinTabSheet4): the pillars of a date and time,
// the point they give, drawn on a hand picture and blinking.

#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QPainter>
#include <QPlainTextEdit>

namespace {

// Built-in descriptions of the modes (shown until View is pressed), the texts of the memos t1 to
// t4 until a language gives its own.
const char *const kModeTexts[4] = {
    "Open point: the calendar opens one point at a time. For the chosen date and time of day the "
    "year, month, day and two-hour pillars are worked out; the meridian of the two-hour period and the "
    "day of the cycle give the point that is open now. One needle or one seed goes on that point.",
    "Two needles (Metal, Water, Wood, Fire, Earth): the stem of the two-hour pillar names a meridian, "
    "and the chosen element names its point. A second needle goes on the point of the same element on "
    "the heart constrictor meridian (for a yin meridian) or the triple heater meridian (for a yang one).",
    "Magnet: for the chosen meridian a magnet is laid along it, its two poles one above the other. "
    "Tonification and sedation swap the poles; yellow shows the north pole, white the south pole.",
    "Colour: for the chosen meridian four points are given a colour, for tonification or for "
    "sedation. Put the colours on the points shown, in the order of the marks.",
};

// Links a meridian letter to its language key and English fallback name; MeridianName searches the
// table linearly.
struct MeridianText {
    char letter;
    const char *key, *english;
};
const MeridianText kMeridianTexts[12] = {
    {'A', "Lung", "Lung"},
    {'I', "HeartConstrictor", "Heart constrictor"},
    {'E', "Heart", "Heart"},
    {'F', "SmallIntestine", "Small intestine"},
    {'J', "TripleHeater", "Triple heater"},
    {'B', "LargeIntestine", "Large intestine"},
    {'D', "Spleen", "Spleen"},
    {'L', "Liver", "Liver"},
    {'H', "Kidney", "Kidney"},
    {'G', "UrinaryBladder", "Urinary bladder"},
    {'K', "GallBladder", "Gall bladder"},
    {'C', "Stomach", "Stomach"},
};

// The film and description of a mode: 0 open point, 1 the element modes, 2 magnet, 3 colour.
int modeFilm(int mode)
{
    // The mapping relies on the element modes lying between OpOpenPoint and OpEarth, and on
    // OpMagnet following them. For example, OpWater gives 1, so ShowModeFilm asks for point2.swf
    // and shows memo t2.
    return mode == treat::OpOpenPoint ? 0 : mode <= treat::OpEarth ? 1 : mode == treat::OpMagnet ? 2 : 3;
}

} // namespace

// At construction: the blink's timer. The tab's controls are made with the treatment page
// (makeOpenPointTab).
void TForm1::connectOpenPoint()
{
    connect(Timer5, &QTimer::timeout, this, &TForm1::BlinkOpenPoint);
}

// The open-point tab on spSkinTabSheet4, on the mode chosen (the open point at start-up).
void TForm1::makeOpenPointTab()
{
    Ui::OpenPointTab::setupUi(spSkinTabSheet4);
    // The hand stays blank until View computes a point.
    in_yan->setPicture(QImage());
    QPlainTextEdit *const memos[4] = {t1, t2, t3, t4};
    // The built-in texts fill t1..t4 in film order, so ShowModeDescription can index the memos
    // with modeFilm's result.
    for (int i = 0; i < 4; ++i)
        memos[i]->setPlainText(QString::fromUtf8(kModeTexts[i]));

    connect(Button2, &QAbstractButton::clicked, this, &TForm1::ResetOpenPoint);
    connect(Button3, &QAbstractButton::clicked, this, &TForm1::ShowOpenPoint);
    connect(View1, &QAction::triggered, this, &TForm1::ShowOpenPoint);
    connect(Clear1, &QAction::triggered, this, &TForm1::ResetOpenPoint);
    const std::pair<QAction *, int> modes[] = {{OpenPoint1, treat::OpOpenPoint}, {Metal1, treat::OpMetal},
                                               {Water1, treat::OpWater},         {Wood1, treat::OpWood},
                                               {Fire1, treat::OpFire},           {Earth1, treat::OpEarth},
                                               {Magnet1, treat::OpMagnet},       {Colour1, treat::OpColour}};
    for (auto [action, mode] : modes)
        connect(action, &QAction::triggered, this, [this, m = mode] { SetOpenPointMode(m); });
    // The submenu of the element modes is named after the method (the key table names the
    // menu's other entries).
    FollowLanguage(Mjeng1, [this] { Mjeng1->setTitle(LangText("Mjeng1", "Mjeng")); });
    InitOpenPointTab();
}

QString TForm1::MeridianName(const QString &text) const
{
    // Only a single letter matches, compared after uppercasing: "a" gives the lung's name. An
    // empty string or two letters give an empty string.
    const QString up = text.toUpper();
    for (const MeridianText &m : kMeridianTexts) {
        if (up == QLatin1Char(m.letter))
            return LangText(m.key, m.english);
    }
    return QString();
}

// At start-up the mode is the open point; the tab shows it when it is made.
void TForm1::InitOpenPointTab()
{
    OpenPointMode = treat::OpOpenPoint;
    // The mode is set even before the page exists; makeOpenPointTab calls this again once the
    // controls are built.
    if (!PageMade(Page::Treatment))
        return;
    ShowModeDescription();
    ShockwaveFlash1->resize(264, 500);
    // The window face, as the film's background (0xRRGGBB).
    ShockwaveFlash1->setBackgroundColor(int(treat::ScreenColor(treat::clBtnFace).rgb() & 0xFFFFFF));
    ShockwaveFlash1->setMovie(plat::programDir() + QStringLiteral("/point1.swf"));
    ResetOpenPoint();
}

void TForm1::SetOpenPointMode(int k)
{
    OpenPointMode = k;
    ShowModeFilm();
    ResetModeMenu();
    if (k == treat::OpOpenPoint) {
        Mode1->setDefaultAction(OpenPoint1);
    } else if (k >= treat::OpMetal && k <= treat::OpEarth) {
        Mode1->setDefaultAction(Mjeng1->menuAction());
        // The submenu's actions are indexed by the mode's distance from OpMetal, so their order
        // must follow the mode constants.
        Mjeng1->actions().at(k - treat::OpMetal)->setChecked(true);
    } else {
        Mode1->setDefaultAction(Meridian1->menuAction());
        // Meridian1's actions are indexed from OpMagnet: the magnet mode checks the first action
        // and the next mode the second.
        Meridian1->actions().at(k - treat::OpMagnet)->setChecked(true);
    }
}

void TForm1::ResetModeMenu()
{
    // Every default action and check is cleared first, so that only the new mode ends up marked.
    Mode1->setDefaultAction(nullptr);
    for (QMenu *menu : {Mjeng1, Meridian1}) {
        for (QAction *a : menu->actions())
            a->setChecked(false);
    }
}

void TForm1::ShowModeDescription()
{
    if (!PageMade(Page::Treatment))
        return;
    const int film = modeFilm(OpenPointMode);
    const QPlainTextEdit *const memos[4] = {t1, t2, t3, t4};
    // A memo that a language left empty falls back to the built-in text of the same film.
    const QString text = memos[film]->toPlainText();
    spSkinMemo21->setPlainText(text.isEmpty() ? QString::fromUtf8(kModeTexts[film]) : text);
}

void TForm1::ShowModeFilm()
{
    ShowModeDescription();
    ShockwaveFlash1->setMovie(plat::programDir() + QStringLiteral("/point%1.swf").arg(modeFilm(OpenPointMode) + 1));
    // In the magnet and colour modes the two radio buttons name body sides rather than man and
    // woman.
    const bool sides = OpenPointMode >= treat::OpMagnet;
    RadioButton1->setText(sides ? LangText("RightSide", "Right side") : LangText("Man", "Man"));
    RadioButton2->setText(sides ? LangText("LeftSide", "Left side") : LangText("Woman", "Woman"));
    ResetOpenPoint();
}

void TForm1::ResetOpenPoint()
{
    spSkinPanel9->setVisible(true);
    spSkinPanel10->setVisible(true);
    Label84->setVisible(false);
    Label85->setVisible(false);
    Timer5->stop();
    const QDateTime now = plat::Clock::now();
    // Rebuilding the QTime keeps hours, minutes and seconds but drops milliseconds.
    spSkinTimeEdit1->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    DateTimePicker2->setDate(now.date());
    RadioButton1->setChecked(true);
    // RadioButton5 is the lung ('A') in checkedOpenPointMeridian.
    RadioButton5->setChecked(true);
    ShockwaveFlash1->setVisible(true);
    Label77->setText(LangText("Year", "Year"));
    Label78->setText(LangText("Month", "Month"));
    Label79->setText(LangText("Day", "Day"));
    Label80->setText(LangText("Time", "Time"));
    Label81->setText(LangText("Point", "Point"));
    Label82->setText(LangText("Hand", "Hand"));
    Label83->setText(Meridian1->title());
    // The open-point and element modes use the date controls; the magnet and colour modes show the
    // meridian panel instead.
    const bool byDate = OpenPointMode <= treat::OpEarth;
    Panel1->setVisible(byDate);
    GroupBox3->setVisible(byDate);
    Panel2->setVisible(!byDate);
    GroupBox6->setVisible(!byDate);
    // With the value back at 1, the colour mode picks colorsAtOne on the next View.
    spSkinTrackBar1->setValue(1);
}

QChar TForm1::checkedOpenPointMeridian() const
{
    const std::pair<QRadioButton *, char> buttons[] = {
        {RadioButton5, 'A'},  {RadioButton6, 'I'},  {RadioButton7, 'E'},  {RadioButton8, 'F'},
        {RadioButton9, 'J'},  {RadioButton10, 'B'}, {RadioButton11, 'D'}, {RadioButton12, 'L'},
        {RadioButton13, 'H'}, {RadioButton14, 'G'}, {RadioButton15, 'K'}, {RadioButton16, 'C'}};
    for (auto [button, letter] : buttons) {
        if (button->isChecked())
            return QLatin1Char(letter);
    }
    // With no button checked, the lung letter 'A' is used.
    return QLatin1Char('A');
}

const QImage &TForm1::openPointPicture() const
{
    // Each hand is drawn the first time it is shown (half a megabyte a picture).
    QImage &pic = YangSideFlag ? (HandRightFlag ? pic3 : pic4) : (HandRightFlag ? pic1 : pic2);
    if (pic.isNull())
        pic = treat::DrawOpenPointHand(HandRightFlag, !YangSideFlag);
    return pic;
}

void TForm1::ShowOpenPoint()
{
    ShockwaveFlash1->setVisible(false);
    spSkinPanel9->setVisible(false);
    spSkinPanel10->setVisible(false);
    Label84->setVisible(true);
    Label85->setVisible(true);

    // The date and the time are read as values: no text format of any locale is involved.
    OpenPointResult = treat::ComputePillars(DateTimePicker2->date(), spSkinTimeEdit1->time(), OpenPointMode,
                                            checkedOpenPointMeridian());
    // r[0..3] are the four pillars. r[4] followed by r[7] is the point's text, and r[4]'s first
    // letter names its meridian. r[5] equal to "1" clears YangSideFlag.
    const auto &r = OpenPointResult.result;
    const std::pair<QLabel *, const char *> pillars[] = {
        {Label77, "Year"}, {Label78, "Month"}, {Label79, "Day"}, {Label80, "Time"}};
    for (int i = 0; i < 4; ++i) {
        const QString &pillar = r[std::size_t(i)];
        // Example with the English fallbacks: a pillar "AB" reads "Year AB - Lung, Large
        // intestine".
        pillars[i].first->setText(LangText(pillars[i].second, pillars[i].second) + u' ' + pillar + QStringLiteral(" - ")
                                  + MeridianName(pillar.left(1)) + QStringLiteral(", ") + MeridianName(pillar.mid(1, 1)));
    }
    Label81->setText(LangText("Point", "Point") + u' ' + r[4] + r[7]);
    Label83->setText(Meridian1->title() + QStringLiteral(" - ") + MeridianName(r[4].left(1)));

    HandRightFlag = RadioButton1->isChecked();
    Label82->setText(HandRightFlag ? LangText("HandRight", "Hand right") : LangText("HandLeft", "Hand left"));
    YangSideFlag = r[5] != QLatin1String("1");
    // The first picture shows no marks; the blink adds them on every other tick.
    in_yan->setPicture(openPointPicture());

    // Starting the phase at true makes the first timer tick draw the marks.
    BlinkPhase = true;
    if (OpenPointMode == treat::OpColour) {
        // The track bar chooses the colour set now; the blink keeps it until the next View.
        const treat::ColourModeRow &row = treat::ColourModeMarks[std::size_t(OpenPointResult.meridian)];
        ColourModeColors = spSkinTrackBar1->value() == 1 ? row.colorsAtOne : row.colorsOtherwise;
    }
    if (OpenPointMode == treat::OpMagnet) {
        // The magnet is drawn once and never blinks: BlinkOpenPoint returns at once in this mode.
        treat::DrawMagnet(in_yan->canvas(), OpenPointResult.meridian, spSkinTrackBar1->value(), HandRightFlag);
        in_yan->update();
    } else {
        Timer5->start();
    }
}

void TForm1::BlinkOpenPoint()
{
    if (OpenPointMode == treat::OpMagnet)
        return;
    // The marks go on a copy of the cached hand, so the cache never holds them and the off phase
    // shows the plain hand.
    QImage img = openPointPicture();
    if (BlinkPhase) {
        if (OpenPointMode == treat::OpColour) {
            const treat::ColourModeRow &row = treat::ColourModeMarks[std::size_t(OpenPointResult.meridian)];
            // The colour mode marks the row's four positions, using the colours captured when View
            // was pressed.
            for (std::size_t i = 0; i < 4; ++i)
                treat::DrawOpenPointMark(img, row.positions[i], ColourModeColors[i], HandRightFlag);
        } else {
            treat::DrawOpenPointMark(img, OpenPointResult.pos, OpenPointResult.color, HandRightFlag);
            // The second needle of the two-needle modes is always marked in the same fixed colour.
            if (OpenPointResult.twoPoint)
                treat::DrawOpenPointMark(img, OpenPointResult.secondPos, 0x1C87FA, HandRightFlag);
        }
    }
    in_yan->setPicture(img);
    BlinkPhase = !BlinkPhase;
}
