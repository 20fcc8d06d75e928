/*
 * Builds, once, a table of rows, each tying a language key and an optional built-in English text
 * to a target control or text slot inside a named holder window, tagged with a kind such as
 * caption, hint, item, grid title, memo, edit text or accessible name. build() pushes rows through
 * Builder's helpers section by section, then addOwnTexts appends its block, so the vector keeps
 * that exact push order and one key may serve many targets. KeyTable caches the result in a
 * function-local static. WindowHolders and TakesLanguageFont are fixed holder lists; the font list
 * equals the first twelve holders in the same order.
 */
#include "localisation/LanguageKeyTable.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lang {
namespace {

using K = TargetKind;
using Pair = std::pair<const char *, const char *>;

// Collects rows in push order. Its helpers differ only in which arguments they fill, so a row's
// kind and whether it has a target or an English text depend on the helper that added it.
class Builder {
public:
    // Rows as added, duplicates included. Each row stores only character pointers, so every string
    // passed in must outlive the table; string literals do, and build() keeps its computed strings
    // in a static deque for that reason.
    std::vector<KeyEntry> rows;

    // Appends one row with arguments in the order holder, key, English text, target, kind,
    // argument, prefix, suffix. Left out, they give a Caption row with argument 0 and null prefix
    // and suffix. Nothing is checked or merged: adding the same key, holder and target twice
    // yields two rows.
    void add(const char *h, const char *key, const char *english, const char *target, K kind = K::Caption,
             int arg = 0, const char *prefix = nullptr, const char *suffix = nullptr)
    {
        // Aggregate initialisation is positional, so the braces fill KeyEntry's members in their
        // declaration order with the arguments exactly as listed here.
        rows.push_back({h, key, english, target, kind, arg, prefix, suffix});
    }
    // Keys that name their own control, with the design caption as built-in text.
    void own(const char *h, std::initializer_list<const char *> keys)
    {
        // Each key becomes a Caption row whose target is the key itself and whose English text is
        // null; for example own("Form1", {"N1"}) adds the row ("Form1", "N1", null, "N1").
        for (const char *k : keys)
            add(h, k, nullptr, k);
    }
    // Keys that name their own control, with a built-in text.
    void ownText(const char *h, std::initializer_list<Pair> keys)
    {
        // Like own() but with an English text; for example the pair {"spSkinLabel1", "Clients"}
        // adds ("Form1", "spSkinLabel1", "Clients", "spSkinLabel1") as a Caption row.
        for (const auto &[k, e] : keys)
            add(h, k, e, k);
    }
    // Language texts only.
    void texts(const char *h, std::initializer_list<Pair> keys)
    {
        // Text rows have a null target: they bind a key to its English text without naming any
        // control, so nothing on a window is set from them directly by this table.
        for (const auto &[k, e] : keys)
            add(h, k, e, nullptr, K::Text);
    }
};

// Texts of this program's own that the table above does not list. A key that names a
// control of the main window is the control's name; outside the main window the window's
// name comes first (as in "Form3spSkinSpeedButton2"); a hint's own key ends in "Hint"; a
// window's caption has the window's name as its key. Where a text of the table above says
// the same, its key is read again.
void addOwnTexts(Builder &b)
{
    // Holder name of the main window, used by most calls below; the literal has static storage, so
    // the rows may keep the pointer.
    const char *F1 = "Form1";
    // One line of the local lists: key, English text and target control. The holder and the kind
    // come from whichever lambda consumes the list.
    struct Row {
        const char *key, *english, *target;
    };
    // Adds every Row of the list as a Caption row of holder h, in list order.
    auto captions = [&b](const char *h, std::initializer_list<Row> rows) {
        // Iterates the initializer list by reference; the Row objects are temporaries, but only
        // their pointer members, which point at literals, are copied into the table.
        for (const Row &r : rows)
            b.add(h, r.key, r.english, r.target);
    };
    // Same shape as captions but tags each row as Hint, so one key and target can appear once as a
    // caption and once as a hint without clashing.
    auto hints = [&b](const char *h, std::initializer_list<Row> rows) {
        for (const Row &r : rows)
            b.add(h, r.key, r.english, r.target, K::Hint);
    };
    // Tags each row as Name; the rows of the last section of this function go through it.
    auto names = [&b](const char *h, std::initializer_list<Row> rows) {
        for (const Row &r : rows)
            b.add(h, r.key, r.english, r.target, K::Name);
    };

    // ---- Main menu: the entry under "My Page" takes the caption of its menu; the entries
    // of the menu that the design hides.
    captions(F1, {{"MyPage1", "My Page", "MyPage2"},
                  {"Onlinegraphs1", "Online graphs", "Onlinegraphs1"},
                  {"SendMessage1", "SendMessage", "SendMessage1"},
                  {"Internetpanel1", "Internet panel", "Internetpanel1"}});

    // ---- Toolbar: the page buttons' words, also their hints.
    const Row pageButtons[] = {{"spSkinSpeedButton1", "Clients", "spSkinSpeedButton1"},
                               {"spSkinSpeedButton9", "Measuring", "spSkinSpeedButton9"},
                               {"spSkinSpeedButton3", "Results", "spSkinSpeedButton3"},
                               {"spSkinSpeedButton15", "Anatomy", "spSkinSpeedButton15"},
                               {"spSkinSpeedButton4", "Treatment", "spSkinSpeedButton4"},
                               {"spSkinSpeedButton5", "Interview", "spSkinSpeedButton5"},
                               {"spSkinSpeedButton7", "Print", "spSkinSpeedButton7"},
                               {"spSkinSpeedButton8", "Reminders", "spSkinSpeedButton8"},
                               {"spSkinSpeedButton2", "Zone testing", "spSkinSpeedButton2"}};
    // Each page button gets two rows with the same key, English text and target, first Caption
    // then Hint; nine buttons give eighteen rows, and the caption row comes before the hint row of
    // the same button.
    for (const Row &r : pageButtons) {
        // Caption row of the page button.
        b.add(F1, r.key, r.english, r.target);
        // Hint row reading the same key, so caption and hint of a page button always show one
        // text.
        b.add(F1, r.key, r.english, r.target, K::Hint);
    }
    // Hint only; the caption row of spSkinSpeedButton30 comes from own() in build().
    hints(F1, {{"spSkinSpeedButton30", "symptoms", "spSkinSpeedButton30"}});

    // ---- Client page.
    hints(F1, {{"spSkinStdLabel1", "Add client card", "spSkinSpeedButton11"},
               {"spSkinStdLabel3", "Edit client card", "spSkinSpeedButton13"},
               {"spSkinStdLabel2", "Delete client card", "spSkinSpeedButton12"},
               {"OpenPicture", "Open picture", "Image3"},
               {"OpenPicture", "Open picture", "Image4"}});
    // The two items of spSkinComboBox1 share the target and are told apart by the argument, 1 for
    // male and 2 for female; build() also lists both keys as plain Text rows.
    b.add(F1, "male", "Male", "spSkinComboBox1", K::Item, 1);
    // Second item of the same box; its argument 2 is the only field besides key and text that
    // differs from the row above.
    b.add(F1, "female", "Female", "spSkinComboBox1", K::Item, 2);

    // ---- Measuring page.
    captions(F1, {{"spSkinSpeedButton26", "Clear", "spSkinSpeedButton23"}});
    // The last row of this list reuses the page-button key spSkinSpeedButton2 as the hint of
    // GoToNewDiag, so that control's hint follows the Zone testing button's text.
    hints(F1, {{"spSkinSpeedButton23Hint", "Clear all values", "spSkinSpeedButton23"},
               {"Chart1Hint", "Readings of the point being measured", "Chart1"},
               {"LStringGridHint", "Values of the 24 points", "LStringGrid"},
               {"RStringGridHint", "Yang meridians", "RStringGrid"},
               {"StringGrid120Hint", "Values of the quadrant's points", "StringGrid120"},
               {"SelectPointHint", "The point to measure", "SelectPoint"},
               {"spSkinSpeedButton22Hint", "Previous point", "spSkinSpeedButton22"},
               {"spSkinSpeedButton24Hint", "Next point", "spSkinSpeedButton24"},
               {"InDiagButton1Hint", "Left hand, yin points", "InDiagButton1"},
               {"InDiagButton2Hint", "Right hand, yin points", "InDiagButton2"},
               {"YangDiagButton1Hint", "Left hand, yang points", "YangDiagButton1"},
               {"YangDiagButton2Hint", "Right hand, yang points", "YangDiagButton2"},
               {"InLHint", "Left hand, yin side", "InL"},
               {"InRHint", "Right hand, yin side", "InR"},
               {"YanLHint", "Left hand, yang side", "YanL"},
               {"YanRHint", "Right hand, yang side", "YanR"},
               {"spSkinComboBox5Hint", "The device library in use", "spSkinComboBox5"},
               {"spSkinCheckRadioBox2Hint", "Move to the next point when the probe is lifted", "spSkinCheckRadioBox2"},
               {"spSkinSpinEdit2Hint", "Seconds to wait before moving to the next point", "spSkinSpinEdit2"},
               {"spSkinSpeedButton2", "Zone testing", "GoToNewDiag"}});

    // ---- Results page.
    hints(F1, {{"Graphic1Hint", "Bars by side", "Graphic1"},
               {"Graphic2Hint", "Bars by meridian", "Graphic2"},
               {"Graphic3Hint", "Comparison of tests", "Graphic3"},
               {"Graphic4Hint", "Pairs in 3D", "Graphic4"},
               {"CircleHist", "Circle diagram", "Graphic5"},
               {"Graphic6Hint", "120-point charts", "Graphic6"},
               {"CheckListBox1Hint", "Tick the tests to compare", "CheckListBox1"},
               {"spSkinComboBox3Hint", "Meridian pair of the 120-point charts", "spSkinComboBox3"}});

    // ---- Treatment page: the test lists of its tabs, the sources of the marks, the
    // Zone Algorithm buttons, the needles, the colour legends, the planner, the open point.
    for (const char *grid : {"DBGrid4", "DBGrid5", "DBGrid6_L", "DBGrid6"})
        b.add(F1, "DBGrid", "Test date time", grid, K::GridTitle);
    // Each questionnaire grid gets its own GridTitle row with the shared key InquirerDate; build()
    // lists the same key as a plain Text row.
    for (const char *grid : {"InquirerGrid", "InquirerGrid2", "InquirerGrid3"})
        b.add(F1, "InquirerDate", "Inquirer date", grid, K::GridTitle);
    // Several keys repeat with different targets, one row per target: DateBoxHint for three date
    // boxes, each colour name for two shapes. Red, Green and Blue also key the trackbars, and
    // ColorSettingsForm's caption rows use the same colour keys.
    hints(F1, {{"DateBoxHint", "Source of the marks", "DateBox"},
               {"DateBoxHint", "Source of the marks", "DateBox2"},
               {"DateBoxHint", "Source of the marks", "DateBox3"},
               {"spSkinSpeedButton28Hint", "Marks zones red from the values of the test", "spSkinSpeedButton28"},
               {"spSkinSpeedButton25Hint", "Colours the points of the recipes", "spSkinSpeedButton25"},
               {"spSkinSpeedButton30_LHint", "Places the needles of the recipes", "spSkinSpeedButton30_L"},
               {"Image31_LHint", "Needle of kind 1", "Image31_L"},
               {"Image32_LHint", "Needle of kind 2", "Image32_L"},
               {"Image33_LHint", "Needle of kind 3", "Image33_L"},
               {"Red", "Red", "Shape7"},
               {"Red", "Red", "Shape12"},
               {"Green", "Green", "Shape8"},
               {"Green", "Green", "Shape13"},
               {"Black", "Black", "Shape9"},
               {"Black", "Black", "Shape14"},
               {"Yellow", "Yellow", "Shape10"},
               {"Yellow", "Yellow", "Shape15"},
               {"Maroon", "Maroon", "Shape6"},
               {"Maroon", "Maroon", "Shape11"},
               {"Red", "Red", "TrackBar1"},
               {"Green", "Green", "TrackBar2"},
               {"Blue", "Blue", "TrackBar3"},
               {"Image6Hint", "Colour of the next task: left click for the colour table, right click for any colour",
                "Image6"},
               {"Image8Hint", "Colour of the next task", "Image8"},
               {"Image12Hint", "Palette: click a colour to change it", "Image12"},
               {"DateTimePicker1Hint", "Time of the next task (minutes and seconds)", "DateTimePicker1"},
               {"trkColorFreqHint", "Flicker frequency of the light", "trkColorFreq"},
               {"DateTimePicker2Hint", "Date", "DateTimePicker2"},
               {"spSkinTimeEdit1Hint", "Time of day (24 hours)", "spSkinTimeEdit1"}});

    // ---- Questionnaire page: the interview's pictures, the administration, the database
    // maintenance.
    hints(F1, {{"Image5_LHint", "degree 100%", "Image5_L"},
               {"Image6_LHint", "degree 80%", "Image6_L"},
               {"Image7_LHint", "degree 60%", "Image7_L"},
               {"Image8_LHint", "degree 40%", "Image8_L"},
               {"Image9_LHint", "degree 20%", "Image9_L"},
               {"Image10_LHint", "degree 100% chosen", "Image10_L"},
               {"Image11_LHint", "degree 80% chosen", "Image11_L"},
               {"Image12_LHint", "degree 60% chosen", "Image12_L"},
               {"Image13_LHint", "degree 40% chosen", "Image13_L"},
               {"Image14_LHint", "degree 20% chosen", "Image14_L"},
               {"spSkinStdLabel18_L", "less than two weeks", "Label106"},
               {"spSkinStdLabel27_L", "over two weeks", "Label105"},
               {"Image15_LHint", "less than two weeks chosen", "Image15_L"},
               {"Image16_LHint", "over two weeks chosen", "Image16_L"},
               {"Image17_LHint", "left side", "Image17_L"},
               {"Image18_LHint", "right side", "Image18_L"},
               {"Image19_LHint", "left side chosen", "Image19_L"},
               {"Image20_LHint", "right side chosen", "Image20_L"},
               {"Image23_LHint", "of", "Image23_L"},
               {"Image24_LHint", "remaining", "Image24_L"},
               {"spSkinStdLabel12_LHint", "question number", "spSkinStdLabel12_L"},
               {"spSkinStdLabel14_LHint", "number of questions", "spSkinStdLabel14_L"},
               {"spSkinStdLabel17_LHint", "questions remaining", "spSkinStdLabel17_L"},
               {"btnSelectBaseHint", "Choose the database of the previous version", "btnSelectBase"}});
    // Caption rows of the administration password labels; each label name is also its key.
    captions(F1, {{"PasswordInfoLabel", "No administration password is set yet. Choose one and enter it twice.",
                   "PasswordInfoLabel"},
                  {"RepeatPasswordLabel1", "repeat password", "RepeatPasswordLabel1"},
                  {"RepeatPasswordLabel2", "repeat new password", "RepeatPasswordLabel2"}});

    // ---- Print page.
    captions(F1, {{"Stencils", "Stencils", "StencilBoxLabel"}});
    // The print page's diagram images take hints from keys that Form8 and Form1 list as plain
    // texts (CircleHist, Hist, PointHist, GeneralGraphics), so each text is shared between those
    // places.
    hints(F1, {{"CircleHist", "Circle diagram", "Image14_ll"},
               {"Hist", "Histogram", "Image17_ll"},
               {"PointHist", "Point diagram", "Image18_ll"},
               {"GeneralGraphics", "General graphics", "Image19_ll"}});

    // ---- Forum page.
    captions(F1, {{"spSkinExPanel1", "Clients", "spSkinExPanel1"},
                  {"spSkinExPanel2", "Detail View", "spSkinExPanel2"},
                  {"SubjectLabel", "Subject", "spSkinExPanel3"},
                  {"spSkinExPanel4", "Favorites", "spSkinExPanel4"},
                  {"SubjectLabel", "Subject", "SubjectLabel"},
                  {"lbAgree", "write to the forum", "lbAgree"},
                  {"lbDisagree", "write to the author (Dr. Doctor)", "lbDisagree"},
                  {"spSkinStdLabel13_L", "language", "LanguageLabel"},
                  {"ShowWithTranslation", "Show with translation", "ShowWithTranslation"},
                  {"ShowWithoutTranslation", "Show without translation", "ShowWithoutTranslation"},
                  {"ShowOnlySelected", "Show only in selected language", "ShowOnlySelected"},
                  {"SelectDateLabel", "Select date", "SelectDateLabel"},
                  {"Button1", "Test login", "Button1"}});
    // Item row with argument 0 for the template box cmMesLang; fmSendMessage repeats the same pair
    // of rows under its own holder below.
    b.add(F1, "SavedTemplates", "saved templates", "cmMesLang", K::Item, 0);
    // The EditText row is keyed by the box's own name, kept apart from the SavedTemplates key of
    // its item row.
    b.add(F1, "cmMesLang", "choose a template", "cmMesLang", K::EditText); // after the item it shows

    // ---- Stencil editor and report window: the words of the text toolbars (their hints
    // are in the table above), the stencil list.
    struct Words {
        // Holder window of the toolbar whose button names follow.
        const char *holder;
        // Position i of this array must be the button whose word is wordKeys[i]; the loop below
        // pairs them by index only.
        const char *buttons[11]; // Clear, Cut, Copy, Paste, Undo, Redo, Picture, Left, Center, Right, Font
    };
    // Two toolbars with equal button names in ten positions; only the last, Font, differs:
    // FontButton on Form10, spSkinSpeedButton2_L on Form8.
    static const Words words[] = {
        {"Form10",
         {"spSkinSpeedButton1_L", "spSkinSpeedButton4_L", "spSkinSpeedButton5_L", "spSkinSpeedButton6_L",
          "spSkinSpeedButton7_L", "spSkinSpeedButton8_L", "spSkinSpeedButton10_L", "spSkinSpeedButton12_L",
          "spSkinSpeedButton13_L", "spSkinSpeedButton11_L", "FontButton"}},
        {"Form8",
         {"spSkinSpeedButton1_L", "spSkinSpeedButton4_L", "spSkinSpeedButton5_L", "spSkinSpeedButton6_L",
          "spSkinSpeedButton7_L", "spSkinSpeedButton8_L", "spSkinSpeedButton10_L", "spSkinSpeedButton12_L",
          "spSkinSpeedButton13_L", "spSkinSpeedButton11_L", "spSkinSpeedButton2_L"}},
    };
    // Key and English text per toolbar position, with the same contents as hintKeys in build(), so
    // a button's caption and its hint read the same key.
    static const Pair wordKeys[11] = {{"spSkinSpeedButton26", "Clear"}, {"Cut1", "Cut"},     {"Copy1", "Copy"},
                                      {"Paste1", "Paste"},              {"Undo1", "Undo"},   {"Redo1", "Redo"},
                                      {"Picture1", "Picture"},          {"Left1", "Left"},   {"Center1", "Center"},
                                      {"Right1", "Right"},              {"Font1", "Font"}};
    // Adds 2 × 11 = 22 Caption rows; for example Form10 at position 1 gives ("Form10", "Cut1",
    // "Cut", "spSkinSpeedButton4_L").
    for (const Words &w : words) {
        // Fixed count of 11 matches both array sizes; the arrays have no null entries here, unlike
        // the toolbars in build().
        for (int i = 0; i < 11; ++i)
            b.add(w.holder, wordKeys[i].first, wordKeys[i].second, w.buttons[i]);
    }
    // Form10's window caption reads Stencils with Form10 itself as target; the Up and Down buttons
    // carry window-prefixed keys, and the first-listed key targets spSkinSpeedButton2.
    captions("Form10", {{"Stencils", "Stencils", "Form10"},
                        {"Form10NameLabel", "Name", "NameLabel"},
                        {"Form10spSkinSpeedButton2", "Up", "spSkinSpeedButton2"},
                        {"Form10spSkinSpeedButton1", "Down", "spSkinSpeedButton1"}});
    // The same two keys again as Hint rows, so caption and hint of Up and Down show one text each.
    hints("Form10", {{"Form10spSkinSpeedButton2", "Up", "spSkinSpeedButton2"},
                     {"Form10spSkinSpeedButton1", "Down", "spSkinSpeedButton1"}});
    // Title of the stencil list grid, keyed like the window's caption.
    b.add("Form10", "Stencils", "Stencils", "StencilGrid", K::GridTitle);
    // Form8's window caption reads the print page's key Label18_L.
    captions("Form8", {{"Label18_L", "Print", "Form8"}});

    // ---- The other windows.
    captions("Form3", {{"Form3spSkinSpeedButton1", "Return", "ReturnButton"},
                       {"Form3spSkinSpeedButton2", "Save", "SaveButton"}});
    // Window caption row: key, holder and target are all the window's own name.
    captions("Form6", {{"Form6", "Symptoms", "Form6"}});
    // The caption reads the main-menu key Colorsettings1, whose own() row in build() has a null
    // English text; this row supplies "Color settings".
    captions("ColorSettingsForm", {{"Colorsettings1", "Color settings", "ColorSettingsForm"}});
    // The window caption and the label LabelCorrect both read the menu key Correct1; the CAL
    // button has a window-prefixed key.
    captions("CorrectForm", {{"Correct1", "Correct", "CorrectForm"},
                             {"Correct1", "Correct", "LabelCorrect"},
                             {"CorrectFormCalBut", "CAL", "CalBut"}});
    // Hint keys carry the CorrectForm prefix, keeping them apart from main-window keys of the same
    // controls' names.
    hints("CorrectForm",
          {{"CorrectFormCalButHint", "Switches the calibration on and off", "CalBut"},
           {"CorrectFormEditValueHint",
            "Zero threshold: readings below it count as no contact; it is subtracted from every reading", "EditValue"},
           {"CorrectFormRadioButCal1Hint", "Add a percentage of the reading", "RadioButCal1"},
           {"CorrectFormRadioButCal2Hint", "Add a fixed amount to the reading", "RadioButCal2"}});
    // Window caption keyed by the window's name.
    captions("FormCTab", {{"FormCTab", "Colour table", "FormCTab"}});
    // The colour image's hint key is prefixed with the window name.
    hints("FormCTab", {{"FormCTabImage1Hint", "Colour table: click a colour for the next task", "Image1"}});
    // Window caption keyed by the window's name.
    captions("FormDiag_D2", {{"FormDiag_D2", "Signal choice", "FormDiag_D2"}});
    // Five image hints, one per signal shape, keys prefixed with FormDiag_D2.
    hints("FormDiag_D2", {{"FormDiag_D2ImageD1Hint", "triangle", "ImageD1"},
                          {"FormDiag_D2ImageD2Hint", "square", "ImageD2"},
                          {"FormDiag_D2ImageD3Hint", "user", "ImageD3"},
                          {"FormDiag_D2ImageD4Hint", "zigzag", "ImageD4"},
                          {"FormDiag_D2ImageD5Hint", "sine arch", "ImageD5"}});
    // Caption of the language editor window.
    captions("FormMain", {{"FormMain", "Languages", "FormMain"}});
    // Caption of the language download window.
    captions("FormSelect", {{"FormSelect", "Download languages", "FormSelect"}});
    // Caption of the value editor window.
    captions("RedactorForm", {{"RedactorForm", "Value", "RedactorForm"}});
    // Caption of the update window.
    captions("UpdateForm", {{"UpdateForm", "Update", "UpdateForm"}});
    // UpdateUn's caption reads the main-menu key U1 rather than its own name.
    captions("UpdateUn", {{"U1", "Update", "UpdateUn"}});
    // Window caption keyed by the window's name.
    captions("Manual", {{"Manual", "Manual", "Manual"}});
    // Form9's own caption key carries the English text "Form9"; the other rows use Form9-prefixed
    // keys for its buttons and link label.
    captions("Form9", {{"Form9", "Form9", "Form9"},
                       {"Form9spSkinButton1", "24 points", "spSkinButton1"},
                       {"Form9spSkinButton2", "120 points", "spSkinButton2"},
                       {"Form9DeleteDiagnostic", "Publish online", "DeleteDiagnostic"},
                       {"Form9Label1", "link: ", "Label1"}});
    // Both grids take the GridTitle key Form9DBGrid, separate from the main window's "DBGrid" key.
    for (const char *grid : {"DBGrid2", "DBGrid3"})
        b.add("Form9", "Form9DBGrid", "Test Date Time", grid, K::GridTitle);
    // Passes the suffix slot with "..." while the prefix stays null; kind and argument are written
    // out only because they precede it.
    b.add("WaitForm", "PleaseWait", "Please wait", "LabelWait", K::Caption, 0, nullptr, "...");
    // The window caption and its heading label share the key fmAgreement.
    captions("fmAgreement", {{"fmAgreement", "Agreement", "fmAgreement"},
                             {"fmAgreement", "Agreement", "HeadingLabel"},
                             {"fmAgreementlbAgree", "I agree", "lbAgree"},
                             {"fmAgreementlbDisagree", "I do not agree", "lbDisagree"}});
    // Reuses main-window keys: male for lbSex and spSkinLabel20 for EmailLabel, so those texts
    // follow the client page; the caption and the heading share the window's key.
    captions("fmSendMessage", {{"fmSendMessage", "Sending a message", "fmSendMessage"},
                               {"fmSendMessage", "Sending a message", "HeadingLabel"},
                               {"fmSendMessageClientLabel", "Client", "ClientLabel"},
                               {"fmSendMessagelbClientId", "ID 465", "lbClientId"},
                               {"fmSendMessageDataTestLabel", "data test", "DataTestLabel"},
                               {"male", "Male", "lbSex"},
                               {"fmSendMessageDoctorLabel", "Doctor", "DoctorLabel"},
                               {"spSkinLabel20", "E-mail", "EmailLabel"},
                               {"fmSendMessagecbRemDr", "remember", "cbRemDr"},
                               {"fmSendMessageMesLangLabel", "choose the language of messages", "MesLangLabel"},
                               {"fmSendMessagelbAgree", "send to the forum", "lbAgree"},
                               {"fmSendMessagelbDisagree", "send by e-mail", "lbDisagree"}});
    // Same template-box pair as on the main window's forum page; rows with equal key and target
    // still differ by holder.
    b.add("fmSendMessage", "SavedTemplates", "saved templates", "cmMesLang", K::Item, 0);
    // Edit text of the template box, added after its item row.
    b.add("fmSendMessage", "cmMesLang", "choose a template", "cmMesLang", K::EditText); // after the item it shows
    // EditText row for the subject box.
    b.add("fmSendMessage", "edSubject", "Topic title", "edSubject", K::EditText);
    // ---- Accessible names of the controls that show no caption of their own (what a screen
    // reader says of them); a text said elsewhere already is read from its key.
    names("CorrectForm", {
        {"CorrectFormEditCal1Name", "Percent added to the reading", "EditCal1"},
        {"CorrectFormEditCal2Name", "Amount added to the reading", "EditCal2"},
        {"CorrectFormRadioButCal1Name", "Percent", "RadioButCal1"},
        {"CorrectFormRadioButCal2Name", "Addend", "RadioButCal2"}});
    // Header and Footer are the keys that build() gives to Form10's two tab sheets, so the rich
    // edits are named like their tabs.
    names("Form10", {
        {"Header", "Header", "HeaderRich"},
        {"Footer", "Footer", "FooterRich"}});
    // The subject box is named by the caption key SubjectLabel.
    names("fmSendMessage", {
        {"SubjectLabel", "Subject", "edSubject"},
        {"fmSendMessagereMessageName", "Message", "reMessage"}});
    // The colour table image is named by the window's caption key FormCTab.
    names("FormCTab", {
        {"FormCTab", "Colour table", "Image1"}});
    // Names of the progress control and the report edit, with Form8-prefixed keys.
    names("Form8", {
        {"Form8ComposeProgressName", "Composing the report", "ComposeProgress"},
        {"Form8RichName", "Report", "Rich"}});
    // The two grids are named with Form9DBGrid, the same key as their grid titles.
    names("Form9", {
        {"Form9CheckListBox1Name", "Tests compared", "CheckListBox1"},
        {"Form9DBGrid", "Test Date Time", "DBGrid2"},
        {"Form9DBGrid", "Test Date Time", "DBGrid3"},
        {"Form9spSkinComboBox3Name", "Meridian pair", "spSkinComboBox3"}});
    // Main-window names; many keys serve several controls, one row each, such as DBGrid4Name for
    // four grids. Some rows reuse caption keys, such as spSkinSpeedButton1 for DBGrid1 and
    // spSkinSpeedButton3 for two controls.
    names("Form1", {
        {"Chart1Name", "Live reading", "Chart1"},
        {"ChartTreatmentName", "Values of the test", "ChartTreatment"},
        {"ChartTreatmentName", "Values of the test", "Chart6_L"},
        {"ChartTreatmentName", "Values of the test", "Chart7_L"},
        {"ChartL_D1Name", "Overall test diagram", "ChartL_D1"},
        {"CheckListBox1Name", "Tests to compare", "CheckListBox1"},
        {"ColorPanelBoxName", "Colour planner", "ColorPanelBox"},
        {"spSkinLabel22", "Comments", "Comments"},
        {"spSkinLabel22", "Comments", "crCommentsScrollBar1"},
        {"spSkinSpeedButton1", "Clients", "DBGrid1"},
        {"DBGrid2Name", "Tests", "DBGrid2"},
        {"DBGrid3Name", "Tests of 120 points", "DBGrid3"},
        {"DBGrid4Name", "Tests of the client", "DBGrid4"},
        {"DBGrid4Name", "Tests of the client", "DBGrid5"},
        {"DBGrid4Name", "Tests of the client", "DBGrid6"},
        {"DBGrid4Name", "Tests of the client", "DBGrid6_L"},
        {"DBGrid5_LName", "questions", "DBGrid5_L"},
        {"DateTimePicker1Name", "Time of the next task", "DateTimePicker1"},
        {"DetailViewScrollName", "Detail View", "DetailViewScroll"},
        {"FavouritesScrollName", "Favorites", "FavouritesScroll"},
        {"ForumClientsScrollName", "Forum clients", "ForumClientsScroll"},
        {"ThemesScrollName", "Subjects", "ThemesScroll"},
        {"Image10Name", "Pause", "Image10"},
        {"Image11Name", "Play", "Image11"},
        {"Image12Name", "Palette", "Image12"},
        {"Image13Name", "Mixed colour", "Image13"},
        {"ImageDataName", "Value table of the test", "ImageData"},
        {"ImageDataName", "Value table of the test", "Image25_L"},
        {"ImageDataName", "Value table of the test", "Image30_L"},
        {"h2lName", "Yin side of the left hand", "h2l"},
        {"h2lName", "Yin side of the left hand", "Image26_L"},
        {"hlName", "Yang side of the left hand", "hl"},
        {"hlName", "Yang side of the left hand", "Image27_L"},
        {"hrName", "Yang side of the right hand", "hr"},
        {"hrName", "Yang side of the right hand", "Image28_L"},
        {"h2rName", "Yin side of the right hand", "h2r"},
        {"h2rName", "Yin side of the right hand", "Image29_L"},
        {"Image6Name", "Colour of the next task", "Image6"},
        {"Image8Name", "Choose the colour of the next task", "Image8"},
        {"ImageL_D2Name", "page picture", "ImageL_D2"},
        {"ImageL_D3Name", "Test diagram", "ImageL_D3"},
        {"ImageL_D3Name", "Test diagram", "PaintBoxL_D1"},
        {"InquirerBoxName", "Answers of the questionnaire", "InquirerBox"},
        {"InquirerBoxName", "Answers of the questionnaire", "InquirerBox2"},
        {"InquirerBoxName", "Answers of the questionnaire", "InquirerBox3"},
        {"InquirerScrollBarName", "Answers of the questionnaire scroll bar", "InquirerScrollBar"},
        {"InquirerScrollBarName", "Answers of the questionnaire scroll bar", "InquirerScroll"},
        {"InquirerScrollBarName", "Answers of the questionnaire scroll bar", "InquirerScroll2"},
        {"InquirerGridName", "Questionnaire treatments of the client", "InquirerGrid"},
        {"InquirerGridName", "Questionnaire treatments of the client", "InquirerGrid2"},
        {"InquirerGridName", "Questionnaire treatments of the client", "InquirerGrid3"},
        {"Label31Name", "Blue value", "Label31"},
        {"Label34Name", "Green value", "Label34"},
        {"Label35Name", "Red value", "Label35"},
        {"RichEditName", "Recommendation", "RichEdit"},
        {"spSkinSpeedButton3", "Results", "RxRichEdit1"},
        {"spSkinSpeedButton3", "Results", "spSkinLabel33"},
        {"ShockwaveFlash1Name", "Film of the mode", "ShockwaveFlash1"},
        {"crSkypeTypeName", "Messenger", "crSkypeType"},
        {"in_yanName", "Hand picture with the point", "in_yan"},
        {"lhandName", "Zones of the left hand", "lhand"},
        {"rhandName", "Zones of the right hand", "rhand"},
        {"spSkinButtonL_D1Name", "First page", "spSkinButtonL_D1"},
        {"spSkinButtonL_D2Name", "Previous page", "spSkinButtonL_D2"},
        {"spSkinButtonL_D3Name", "Next page", "spSkinButtonL_D3"},
        {"spSkinButtonL_D4Name", "Last page", "spSkinButtonL_D4"},
        {"spSkinGroupBox4", "Device", "spSkinComboBox5"},
        {"spSkinComboBoxL_D1Name", "saved projects", "spSkinComboBoxL_D1"},
        {"spSkinLabel35Name", "Recomendations", "spSkinLabel35"},
        {"spSkinMainMenuBar2Name", "Open point menu", "spSkinMainMenuBar2"},
        {"spSkinMemo21Name", "Description of the mode", "spSkinMemo21"},
        {"spSkinScrollBar1Name", "needle point scroll bar", "spSkinScrollBar1"},
        {"spSkinScrollBar1_LName", "color point scroll bar", "spSkinScrollBar1_L"},
        {"treatmentZoneScrollBarName", "color zone scroll bar", "treatmentZoneScrollBar"},
        {"spSkinSpinEdit2Name", "Waiting time", "spSkinSpinEdit2"},
        {"spSkinGroupBox7", "Information", "spSkinStdLabel4"},
        {"spSkinStringGrid2Name", "Meridians of the client base", "spSkinStringGrid2"},
        {"spSkinTimeEdit1Name", "Time of day", "spSkinTimeEdit1"},
        {"spSkinTrackBar1Name", "Tonification or sedation", "spSkinTrackBar1"},
        {"spStringGrid1Name", "Tasks", "spStringGrid1"},
        {"t1Name", "Description of the open point mode", "t1"},
        {"t2Name", "Description of the two needles mode", "t2"},
        {"t3Name", "Description of the magnet mode", "t3"},
        {"t4Name", "Description of the colour mode", "t4"},
        {"trkColorFreqName", "Flicker frequency", "trkColorFreq"}});
}

// Returns every row in push order: all sections below first, then the rows of addOwnTexts. Each
// call appends another 144 strings to the static deque names; the only caller here is KeyTable,
// which calls it once.
std::vector<KeyEntry> build()
{
    // Local builder whose rows are returned at the end.
    Builder b;
    // Holder name of the main window for the calls below.
    const char *F1 = "Form1";

    // ---- Main window: the main menu.
    b.own(F1, {"N1"});
    // Menu entry with its own English text, unlike the own() rows around it whose English text is
    // null.
    b.add(F1, "Update1", "Update", "Update1");
    b.own(F1, {"N3", "N4", "N5", "N6", "N7", "N8"});
    // Manual1 carries the English text "About".
    b.add(F1, "Manual1", "About", "Manual1");
    b.own(F1, {"U1", "MyPage1", "Correct1"});
    // Key and target are both Loadlanguages1; only the English text is added here.
    b.add(F1, "Loadlanguages1", "language redactor", "Loadlanguages1");
    b.own(F1, {"Colorsettings1", "Inquireradministration1"});
    // Key EditLanguage1 and target Editlanguage1 differ in case and the English text is null; both
    // strings are stored exactly as written.
    b.add(F1, "EditLanguage1", nullptr, "Editlanguage1");
    // Key ProxySettings1 and target Proxysettings1 differ in case; the row stores both as given.
    b.add(F1, "ProxySettings1", "Proxy settings", "Proxysettings1");

    // ---- Client page.
    b.ownText(F1, {{"spSkinLabel1", "Clients"}, {"spSkinLabel2", "Search"}});
    // Caption row with null English text.
    b.own(F1, {"spSkinLabel3"});
    // Label with built-in text.
    b.ownText(F1, {{"spSkinStdLabel10", "Search by"}});
    // findId has an English text; the other search fields follow via own().
    b.add(F1, "findId", "ID Number", "findId");
    // Search fields, group boxes and the three client-card labels, each its own key with null
    // English text.
    b.own(F1, {"findName", "findSurname", "findBirthday", "findCity", "findAdress", "findPhone", "findEmail",
               "spSkinGroupBox2", "spSkinGroupBox3", "spSkinStdLabel1", "spSkinStdLabel2", "spSkinStdLabel3"});
    // Heading of the client card.
    b.add(F1, "spSkinLabel5", "Client card", "spSkinLabel5");
    b.own(F1, {"spSkinLabel6", "spSkinLabel7"});
    // The second set of card labels takes the first set's texts.
    const Pair cardLabels[] = {{"spSkinLabel8", "Label88"},  {"spSkinLabel9", "Label89"},  {"spSkinLabel10", "Label90"},
                               {"spSkinLabel11", "Label91"}, {"spSkinLabel12", "Label96"}, {"spSkinLabel13", "Label94"},
                               {"spSkinLabel14", "Label92"}, {"spSkinLabel15", "Label93"}, {"spSkinLabel16", "Label95"},
                               {"spSkinLabel17", "Label98"}, {"spSkinLabel19", "Label99"}, {"spSkinLabel18", "Label97"}};
    // cardEnglish and cardLabels are read with the same index, and each pair's first member is the
    // same key, so the loop below gives both labels of a field one key.
    const Pair cardEnglish[] = {{"spSkinLabel8", "Birth date"}, {"spSkinLabel9", "Sex"},
                                {"spSkinLabel10", "Height"},    {"spSkinLabel11", "Weight"},
                                {"spSkinLabel12", "Country"},   {"spSkinLabel13", "City"},
                                {"spSkinLabel14", "Address"},   {"spSkinLabel15", "Address2"},
                                {"spSkinLabel16", "Zip Code"},  {"spSkinLabel17", "Work phone"},
                                {"spSkinLabel19", "Home phone"}, {"spSkinLabel18", "Cell phone"}};
    // Each of the 12 steps adds two Caption rows sharing key and text. For example i = 0 gives
    // ("spSkinLabel8", "Birth date", "spSkinLabel8") then ("spSkinLabel8", "Birth date",
    // "Label88"); i = 11 pairs spSkinLabel18, "Cell phone", with Label97.
    for (int i = 0; i < 12; ++i) {
        // Row for the spSkinLabel control itself.
        b.add(F1, cardEnglish[i].first, cardEnglish[i].second, cardEnglish[i].first);
        // Row for the partner label, keyed by cardLabels[i].first.
        b.add(F1, cardLabels[i].first, cardEnglish[i].second, cardLabels[i].second);
    }
    // The E-mail label key is reused by fmSendMessage for its EmailLabel.
    b.add(F1, "spSkinLabel20", "E-mail", "spSkinLabel20");
    b.add(F1, "spSkinLabel21", "WEB", "spSkinLabel21");
    // Its key is also the accessible name of Comments and its scroll bar.
    b.own(F1, {"spSkinLabel22"});
    // ID label with its English text.
    b.add(F1, "spSkinLabel4", "ID", "spSkinLabel4");
    b.own(F1, {"spSkinSpeedButton18", "spSkinSpeedButton16", "spSkinSpeedButton17"});
    // Key SpSkinGroupBox1 starts with a capital S, target spSkinGroupBox1 does not; both are
    // stored as written.
    b.add(F1, "SpSkinGroupBox1", "Fast search", "spSkinGroupBox1");
    // Plain texts with no target: the sex words and the client form's messages.
    b.texts(F1, {{"male", "Male"},
                 {"female", "Female"},
                 {"msgnotname", "You have not entered a name"},
                 {"msgnotsex", "You have not specified the sex"},
                 {"msgnotsurname", "You have not entered a surname"},
                 {"msgnotbirthday", "You have not named date of the birth"}});

    // ---- Measuring page.
    b.own(F1, {"spSkinGroupBox4", "spSkinGroupBox5", "spSkinSpeedButton14", "spSkinSpeedButton20"});
    // The auto-next check box gets an English text; its hint comes from addOwnTexts.
    b.add(F1, "spSkinCheckRadioBox2", "Auto next", "spSkinCheckRadioBox2");
    // Caption row with null English text.
    b.own(F1, {"Label20"});
    // GoToNewDiag gets caption "Zone Test"; its hint row in addOwnTexts uses a different key.
    b.add(F1, "GoToNewDiag", "Zone Test", "GoToNewDiag");
    // Point label keyed point.
    b.add(F1, "point", "Point", "Label13");
    // Label14 is keyed meridian, the same key Form6's Memo1 uses.
    b.add(F1, "meridian", "Meridian", "Label14");
    b.add(F1, "energy", "Energy", "Label15");
    // Three labels share key shortsecond and text "S"; only the prefix argument differs, "1", "2"
    // and "3", one per row.
    b.add(F1, "shortsecond", "S", "Label11", K::Caption, 0, "1");
    b.add(F1, "shortsecond", "S", "Label10", K::Caption, 0, "2");
    b.add(F1, "shortsecond", "S", "Label8", K::Caption, 0, "3");
    // One key for the yin buttons of both hands, one row per button.
    b.add(F1, "InDiagButton", "Yin", "InDiagButton2");
    b.add(F1, "InDiagButton", "Yin", "InDiagButton1");
    // One key for the yang buttons of both hands.
    b.add(F1, "YangDiagButton", "Yang", "YangDiagButton2");
    b.add(F1, "YangDiagButton", "Yang", "YangDiagButton1");
    // left and right key these labels here and Label12 and Label16 on the results page.
    b.add(F1, "left", "Left", "spSkinLabel24");
    b.add(F1, "right", "Right", "spSkinLabel25");
    // Short side letters as plain texts.
    b.texts(F1, {{"shortleft", "L"}, {"shortright", "R"}});

    // ---- Results page and the toolbar.
    b.add(F1, "DBGrid", "Test date time", "DBGrid3", K::GridTitle);
    b.add(F1, "DBGrid", "Test date time", "DBGrid2", K::GridTitle);
    // Same left key as spSkinLabel24, another target.
    b.add(F1, "left", "Left", "Label12");
    b.add(F1, "right", "Right", "Label16");
    // Caption row with null English text.
    b.own(F1, {"DeleteDiagnostic"});
    // Fixed-width legend lines; the runs of spaces belong to the text.
    b.texts(F1, {{"FootStr1", "B-L.intestine   J-Triple heater    F-S.intestine    C-Stomach   K-Gall Bl.   G-Urinary  Bl."},
                 {"FootStr2", "A-Lung    I-Heart constrictor   E-Heart   L-Liver   D-Spleen (pancreas)     H-Kidney"}});
    // Caption of the symptoms button, whose hint addOwnTexts adds.
    b.own(F1, {"spSkinSpeedButton30"});

    // ---- Treatment page.
    b.own(F1, {"spSkinTabSheet1", "spSkinTabSheet2", "spSkinTabSheet3", "spSkinTabSheet4", "spSkinTabSheet5",
               "spSkinSpeedButton28", "spSkinSpeedButton26", "spSkinSpeedButton27"});
    // Colour zone label with its English text.
    b.add(F1, "spSkinLabel23", "Color zone", "spSkinLabel23");
    // Key spSkinLabel34_L targets spSkinLabel34, with null English text.
    b.add(F1, "spSkinLabel34_L", nullptr, "spSkinLabel34");
    // Needle kind label with text.
    b.add(F1, "spSkinLabel36_L", "Kind of needle", "spSkinLabel36_L");
    // spSkinSpeedButton25_L keys two buttons, spSkinSpeedButton25 and spSkinSpeedButton30_L, both
    // with null English text; the 21 and 29 pairs below follow the same pattern.
    b.add(F1, "spSkinSpeedButton25_L", nullptr, "spSkinSpeedButton25");
    // Second target of the same key.
    b.add(F1, "spSkinSpeedButton25_L", nullptr, "spSkinSpeedButton30_L");
    // spSkinSpeedButton21_L for its first button.
    b.add(F1, "spSkinSpeedButton21_L", nullptr, "spSkinSpeedButton21");
    // Second target of spSkinSpeedButton21_L.
    b.add(F1, "spSkinSpeedButton21_L", nullptr, "spSkinSpeedButton31_L");
    // spSkinSpeedButton29_L for its first button.
    b.add(F1, "spSkinSpeedButton29_L", nullptr, "spSkinSpeedButton29");
    // Second target of spSkinSpeedButton29_L.
    b.add(F1, "spSkinSpeedButton29_L", nullptr, "spSkinSpeedButton32_L");
    // Adjacent literals join into one literal at compile time, so the pointer stays valid for the
    // table's lifetime.
    const char *recommendation = "It is recommended to find painful points and massage them or apply a definite "
                                 "color, heat up with moxa or seed therapy.";
    // spSkinStdLabel4 shows the recommendation under key TextRecommendation; addOwnTexts names the
    // same control with key spSkinGroupBox7.
    b.add(F1, "TextRecommendation", recommendation, "spSkinStdLabel4");
    // Testing date caption.
    b.add(F1, "TestingDate", "Testing date", "spSkinLabel26");
    // Four of these texts carry an empty English text rather than null.
    b.texts(F1, {{"InquirerDate", "Inquirer date"},
                 {"ColorPointInfo", ""},
                 {"NeedlePointInfo", ""},
                 {"OpenPointInfo", ""},
                 {"ResultsInfo", ""},
                 {"Result_Test", "Results"},
                 {"Recomend_Test", "Recomendations"}});
    // Tonification and sedation labels.
    b.ownText(F1, {{"Label75", "Tonification"}, {"Label76", "Sedation"}});
    // Each key doubles as its English text.
    const Pair openPoint[] = {{"Man", "RadioButton1"},  {"Woman", "RadioButton2"}, {"Year", "Label77"},
                              {"Month", "Label78"},     {"Day", "Label79"},         {"Time", "Label80"},
                              {"Point", "Label81"},     {"Hand", "Label82"}};
    // For example {"Year", "Label77"} adds ("Form1", "Year", "Year", "Label77").
    for (const auto &[k, t] : openPoint)
        b.add(F1, k, k, t);
    // Index i pairs organs[i] with organButtons[i].
    const Pair organs[] = {{"Lung", "Lung"},
                           {"HeartConstrictor", "Heart constrictor"},
                           {"Heart", "Heart"},
                           {"SmallIntestine", "Small intestine"},
                           {"TripleHeater", "Triple heater"},
                           {"LargeIntestine", "Large intestine"},
                           {"Spleen", "Spleen"},
                           {"Liver", "Liver"},
                           {"Kidney", "Kidney"},
                           {"UrinaryBladder", "Urinary bladder"},
                           {"GallBladder", "Gall bladder"},
                           {"Stomach", "Stomach"}};
    // Button order must follow organs; for example Lung goes to RadioButton5 and Stomach to
    // RadioButton16.
    static const char *organButtons[12] = {"RadioButton5",  "RadioButton6",  "RadioButton7",  "RadioButton8",
                                           "RadioButton9",  "RadioButton10", "RadioButton11", "RadioButton12",
                                           "RadioButton13", "RadioButton14", "RadioButton15", "RadioButton16"};
    // Twelve Caption rows, one per organ button.
    for (int i = 0; i < 12; ++i)
        b.add(F1, organs[i].first, organs[i].second, organButtons[i]);
    // Side and hand words as plain texts.
    b.texts(F1, {{"LeftSide", "Left side"}, {"RightSide", "Right side"}, {"HandLeft", "Hand left"}, {"HandRight", "Hand right"}});
    // Memo rows have an empty English text; AboutTreatment fills both t1 and spSkinMemo21.
    b.add(F1, "AboutTreatment", "", "t1", K::Memo);
    b.add(F1, "AboutTreatment", "", "spSkinMemo21", K::Memo);
    // Memo row for t2.
    b.add(F1, "MengMethod", "", "t2", K::Memo);
    // Memo row for t3.
    b.add(F1, "MagnetMethod", "", "t3", K::Memo);
    // Memo row for t4.
    b.add(F1, "ColorMethod", "", "t4", K::Memo);
    // Open-point menu.
    b.ownText(F1, {{"File1", "File"},
                   {"Mode1", "Mode"},
                   {"View1", "View"},
                   {"Metal1", "Metal"},
                   {"Water1", "Water"},
                   {"Wood1", "Wood"},
                   {"Fire1", "Fire"},
                   {"Earth1", "Earth"},
                   {"Meridian1", "Meridian"},
                   {"Magnet1", "Magnet"},
                   {"Colour1", "Colour"}});
    // The Clear key reaches the menu entry Clear1 here and Button2 below; View1 also keys Button3.
    b.add(F1, "spSkinSpeedButton26", "Clear", "Clear1");
    // The menu entry OpenPoint1 reads the tab sheet's key, with "OpenPoint" as the English text.
    b.add(F1, "spSkinTabSheet4", "OpenPoint", "OpenPoint1");
    // Label83 reads the menu key Meridian1.
    b.add(F1, "Meridian1", "Meridian", "Label83");
    // Second non-toolbar use of the Clear key.
    b.add(F1, "spSkinSpeedButton26", "Clear", "Button2");
    // Button3 reads the menu key View1.
    b.add(F1, "View1", "View", "Button3");
    // Colour planner.
    b.add(F1, "spSkinGroupBox7", "Information", "Label25");
    // Suffix " " is passed while the prefix stays null.
    b.add(F1, "ColorCount", "Color count", "Label26", K::Caption, 0, nullptr, " ");
    // Same suffix on the total time label.
    b.add(F1, "TotalTime", "Total time", "Label27", K::Caption, 0, nullptr, " ");
    // Time key, shared with the open-point Label80.
    b.add(F1, "Time", "Time", "spSkinLabel31");
    // Add colour button.
    b.add(F1, "AddColor", "Add color", "BitBtn10");
    // Preview button.
    b.add(F1, "Preview", "Preview", "BitBtn9");
    // Single-letter channel labels keyed by their own letter.
    b.add(F1, "R", "R", "Label28");
    b.add(F1, "G", "G", "Label29");
    b.add(F1, "B", "B", "Label30");
    // Planner task tab sheet.
    b.add(F1, "TabSheet1", "Planner task", "TabSheet1");
    // Key TabSheet2 targets the control TabSheet3.
    b.add(F1, "TabSheet2", "Main Palette", "TabSheet3");
    // Task list buttons with built-in texts.
    b.ownText(F1, {{"BitBtn5", "Open task list"},
                   {"BitBtn6", "Save task list"},
                   {"BitBtn7", "Play task list"},
                   {"BitBtn8", "Stop task list"},
                   {"BitBtn4", "Delete all task"},
                   {"BitBtn3", "Delete task"},
                   {"BitBtn1", "Add task"},
                   {"BitBtn2", "Edit task"}});
    // Label spSkinLabel30 reads the menu key Colour1.
    b.add(F1, "Colour1", "Colour", "spSkinLabel30");
    // Planner messages; TaskListReplace keeps the "%1" placeholder inside its English text as
    // written.
    b.texts(F1, {{"PlayTask", "Play task list"},
                 {"PauseTask", "Pause task list"},
                 {"STR_LAGN37", "Device is not connected. Check a connection to USB."},
                 {"STR_LAGN38", "Select color."},
                 {"STR_LAGN39", "Palette is full."},
                 {"STR_LAGN40", "Please enter time."},
                 {"STR_LAGN41", "Task is full."},
                 {"STR_LAGN42", "Play task list compile."},
                 {"STR_LAGN43", "Task is empy."},
                 {"STR_LAGN44", "Select task."},
                 {"TaskListReplace", "%1 already exists. Do you want to replace it?"}});

    // ---- Questionnaire page.
    b.ownText(F1, {{"spSkinStdLabel13_L", "language"},
                   {"spSkinStdLabel6_L", "question"},
                   {"spSkinStdLabel10_L", "comments"},
                   {"spSkinStdLabel8_L", "side"}});
    // Key spSkinCheckradioBox1_L has a lower-case r where the target has an upper-case R; both are
    // stored as written.
    b.add(F1, "spSkinCheckradioBox1_L", "left", "spSkinCheckRadioBox1_L");
    // Same case difference for the right-side box.
    b.add(F1, "spSkinCheckradioBox3_L", "right", "spSkinCheckRadioBox3_L");
    // Questionnaire labels, buttons and password tabs with built-in texts.
    b.ownText(F1, {{"spSkinStdLabel7_L", "meridian"},
                   {"spSkinStdLabel9_L", "energy"},
                   {"spSkinStdLabel11_L", "power of infection"},
                   {"spSkinCheckRadioBox9_L", "charp"},
                   {"spSkinCheckRadioBox10_L", "chronic"},
                   {"spSkinButton1_L", "insert"},
                   {"spSkinButton2_L", "change"},
                   {"spSkinButton3_L", "delete"},
                   {"spSkinTabSheet6", "inquirer"},
                   {"spSkinTabSheet8", "change password"},
                   {"spSkinButton7_L", "Ok"},
                   {"spSkinStdLabel28_L", "enter password"},
                   {"spSkinStdLabel30_L", "enter new password"},
                   {"spSkinStdLabel29_L", "enter current password"},
                   {"spSkinXFormButton1_L", "Ok"},
                   {"spSkinButton4_L", "previous"},
                   {"spSkinButton5_L", "next"},
                   {"spSkinButton6_L", "accept"},
                   {"spSkinStdLabel18_L", "less than two weeks"},
                   {"spSkinStdLabel27_L", "over two weeks"}});
    // EditText rows for the project boxes; the first box also gets an Item row with argument 0
    // below.
    b.add(F1, "spSkinComboBoxDiag_D1", "saved projects", "spSkinComboBoxDiag_D1", K::EditText);
    // Project name edit text.
    b.add(F1, "spSkinEditDiag_D2", "project name", "spSkinEditDiag_D2", K::EditText);
    // Point name edit text.
    b.add(F1, "spSkinEditDiag_D1", "point name", "spSkinEditDiag_D1", K::EditText);
    // Diagnostics tab texts; several labels share "from" or "to", one row per label.
    b.ownText(F1, {{"spSkinButtonDiag_D9", "new project"},
                   {"spSkinButtonDiag_D12", "load photo"},
                   {"spSkinButtonDiag_D5", "set color"},
                   {"spSkinStdLabelDiag_D1", "note point on photo"},
                   {"spSkinGroupBoxDiag_D1", "Algorithm"},
                   {"spSkinStdLabelDiag_D2", "Range"},
                   {"spSkinStdLabelDiag_D3", "from"},
                   {"spSkinStdLabelDiag_D4", "from"},
                   {"spSkinStdLabelDiag_D5", "from"},
                   {"spSkinStdLabelDiag_D6", "to"},
                   {"spSkinStdLabelDiag_D7", "to"},
                   {"spSkinStdLabelDiag_D8", "to"},
                   {"spSkinButtonDiag_D11", "edit photo"},
                   {"spSkinButtonDiag_D15", "delete photo"},
                   {"spSkinTabSheetDiag_D1", "Diagnostics"}});
    // Hint row for the photo button, with the same text as spSkinButtonDiag_D12's caption.
    b.add(F1, "spSkinSpeedButtonDiag_D1", "load photo", "spSkinSpeedButtonDiag_D1", K::Hint);
    // The key contains a space and is also the English text.
    b.add(F1, "Database maintnance", "Database maintnance", "spSkinTabSheet7");
    // Side labels.
    b.ownText(F1, {{"spSkinStdLabel19_L", "left"}, {"spSkinStdLabel20_L", "right"}});
    // Database maintenance controls and more diagnostics buttons, each its own key with null
    // English text.
    b.own(F1, {"spSkinButtonDiag_D3", "spSkinButtonDiag_D10",
               "spSkinButtonDiag_D14", "spSkinButtonDiag_D4", "spSkinStdLabelDiag_D9", "spSkinStdLabelDiag_D11",
               "spSkinStdLabelDiag_D10", "lbImportingData", "lbPrevBasePath", "rbImPass", "rbNormGens",
               "btnImportData", "lbBaseErrorsHandling", "btnDelBase", "btnRefineGens", "rbLocalProtocol",
               "rbNetProtocol", "btnNewSharedBase"});
    // Questionnaire and diagnostics messages as plain texts; Incorrect and IncorrectRecord are
    // separate keys with the same English text.
    b.texts(F1, {{"Congratulations", "Congratulations! Your answers were successfully accepted"},
                 {"NotEnough", "Not enough answers"},
                 {"Incorrect", "Incorrect record"},
                 {"Impossible", "It is impossible to accept your answers, because you have already answered the "
                                "questions today"},
                 {"IncorrectRecord", "Incorrect record"},
                 {"IncorrectPassword", "Incorrect password"},
                 {"TimeOut", "Time out"},
                 {"NameEditConfirmation", "Do you want to change the name of selected point?"},
                 {"PointNameD", "point name"},
                 {"ProjectNameD", "project name"},
                 {"PointNameNull", "Fill the name of point"},
                 {"SaveProjectConfirmation", "Do you wish to save your project"},
                 {"SaveProjectD", "saved projects"},
                 {"PointTextD", "point description"},
                 {"SaveProjectD2", "Your project will be succesfully accepted!"},
                 {"ProjectNameD2", "Fill the name of project"},
                 {"DeleteProjectConfirmation", "Do you want to remove project?"},
                 {"DeletePointConfirmation", "Do you want to remove point?"},
                 {"DeleteAllConfirmation", "Do you want to remove all points?"},
                 {"PictureDeleteConfirmation", "Do you want to remove image?"},
                 {"HzD", "Hz"},
                 {"SecD", "Sec"}});

    // ---- Zone testing page.
    b.add(F1, "spSkinComboBoxL_D1", "saved projects", "spSkinComboBoxL_D1", K::EditText);
    // Item 0 of both template boxes ("no template") follows the language like the rest.
    for (const char *box : {"spSkinComboBoxL_D1", "spSkinComboBoxDiag_D1"})
        b.add(F1, "SaveProjectD", "saved projects", box, K::Item, 0);
    // Group box and radio group captions.
    b.ownText(F1, {{"spSkinGroupBoxL_D1", "Test diagram"}, {"spSkinRadioGroupL_D1", "Method"}});
    // The four method buttons use group keys with suffixes a to d.
    b.add(F1, "spSkinRadioGroupL_D1a", "test", "RadioButtonL_D1");
    b.add(F1, "spSkinRadioGroupL_D1b", "test and color", "RadioButtonL_D2");
    b.add(F1, "spSkinRadioGroupL_D1c", "test and frequency", "RadioButtonL_D3");
    b.add(F1, "spSkinRadioGroupL_D1d", "test,color and frequency", "RadioButtonL_D4");
    // Zone testing controls with built-in texts.
    b.ownText(F1, {{"spSkinGroupBoxL_D4", "Overall test diagram"},
                   {"spSkinGroupBoxL_D2", "Treatment"},
                   {"spSkinStdLabelL_D2", "treatment is not required"},
                   {"spSkinButtonL_D5", "next"},
                   {"spSkinButtonL_D6", "back"},
                   {"spSkinStdLabelL_D1", "auto"},
                   {"spSkinButtonL_D7", "play"},
                   {"spSkinButtonL_D8", "pause"},
                   {"spSkinButtonL_D9", "stop"},
                   {"spSkinButtonL_D10", "auto"},
                   {"LabelL_D1", "color"},
                   {"LabelL_D2", "frequency"}});

    // ---- Reminder page.
    b.ownText(F1, {{"Label47", "name"}, {"Label48", "begin"}, {"Label49", "end"}, {"Label50", "0-59m"},
                   {"Label51", "message"}, {"Label52", "sound"}});

    // ---- Print page.
    b.ownText(F1, {{"Label18_L", "Print"},
                   {"spSkinSpeedButton33_L", "print"},
                   {"Label54_ll", "Clients Data"},
                   {"Label55_ll", "Name"},
                   {"Label56_ll", "Birthday"},
                   {"Label57_ll", "Registration date"},
                   {"Label58_ll", "Test date"},
                   {"Label64_ll", "print"},
                   {"Label65_ll", "Examination Graphics"},
                   {"Label66_ll", "print"},
                   {"Label69_ll", "Recomendations"},
                   {"Label70_ll", "Zone treatment"},
                   {"Label71_ll", "Color treatment"},
                   {"Label72_ll", "print"}});
    // The report's section heads: the report reads them as language texts.
    b.texts(F1, {{"TestTreatmentLabel", "Test treatment"}, {"InquirerTreat", "Inquirer Treatment"}});
    // Report labels read tab-sheet keys with null English text: spSkinTabSheet3 for both needle
    // labels, spSkinTabSheet2 for the colour label.
    b.add(F1, "spSkinTabSheet3", nullptr, "TestNeedleLabel");
    // Second report label on spSkinTabSheet3.
    b.add(F1, "spSkinTabSheet3", nullptr, "InquirerNeedleLabel");
    // Colour label on spSkinTabSheet2.
    b.add(F1, "spSkinTabSheet2", nullptr, "InquirerColorLabel");
    // Report and warning texts with no target.
    b.texts(F1, {{"GeneralGraphics", "General graphics"},
                 {"Inquirer", "inquirer"},
                 {"Test", "test"},
                 {"Sorry", "Sorry, but your have't passed diagnostic test"},
                 {"Warning", "Stencil language must to be the same of application language then it will be used"}});

    // ---- About box.
    b.add("Form2", "N8", "About", "Form2");
    // Program line of the About box, with a Form2-prefixed key.
    b.add("Form2", "Form2spSkinStdLabel1", "Program for diagnostic and treatment by Halvani method", "spSkinStdLabel1");
    // aboutKeys[i] pairs with aboutLabels[i] by index.
    static const char *aboutKeys[10] = {"AboutString1", "AboutString2", "AboutString3", "AboutString4", "AboutString5",
                                        "AboutString6", "AboutString7", "AboutString8", "AboutString9", "AboutString10"};
    // AboutString1 goes to spSkinStdLabel3 and AboutString10 to spSkinStdLabel12.
    static const char *aboutLabels[10] = {"spSkinStdLabel3", "spSkinStdLabel4",  "spSkinStdLabel5", "spSkinStdLabel6",
                                          "spSkinStdLabel7", "spSkinStdLabel8",  "spSkinStdLabel9", "spSkinStdLabel10",
                                          "spSkinStdLabel11", "spSkinStdLabel12"};
    // Ten Caption rows with empty English text.
    for (int i = 0; i < 10; ++i)
        b.add("Form2", aboutKeys[i], "", aboutLabels[i]);

    // ---- Symptoms table.
    b.add("Form6", "HeighConduction", "Heigh conduction", "Label17");
    // Low conduction heading.
    b.add("Form6", "LowConduction", "Low conduction", "Label23");
    // Memo1 uses key meridian, the caption key of the main window's Label14.
    b.add("Form6", "meridian", "Meridian", "Memo1", K::Memo);
    // Memo row with empty English text.
    b.add("Form6", "SpecificOrgan", "", "Memo2", K::Memo);
    // FirstSymptoms fills two memos.
    b.add("Form6", "FirstSymptoms", "", "Memo4", K::Memo);
    // Second memo of FirstSymptoms.
    b.add("Form6", "FirstSymptoms", "", "Memo5", K::Memo);
    // SecondSymptoms fills Memo3 and Memo6.
    b.add("Form6", "SecondSymptoms", "", "Memo3", K::Memo);
    // Second memo of SecondSymptoms.
    b.add("Form6", "SecondSymptoms", "", "Memo6", K::Memo);
    // letters[i] is the first part of the keys of row i of memos.
    static const char *letters[12] = {"A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C"};
    // memos[i][j] is the number in the memo name for letter i and part j; for example row 9 runs
    // downward, 66 to 61.
    static const int memos[12][6] = {{7, 8, 9, 10, 11, 12},       {14, 15, 16, 17, 18, 13}, {20, 21, 22, 23, 24, 19},
                                     {26, 27, 28, 29, 30, 25},    {31, 32, 33, 34, 35, 36}, {37, 38, 39, 40, 41, 42},
                                     {43, 44, 45, 46, 47, 48},    {49, 50, 51, 52, 53, 54}, {55, 56, 57, 58, 59, 60},
                                     {66, 65, 64, 63, 62, 61},    {72, 71, 70, 69, 68, 67}, {78, 77, 76, 75, 74, 73}};
    // Second part of each key, by column j.
    static const char *parts[6] = {"Meridian", "Organ", "HFirst", "HSecond", "LFirst", "LSecond"};
    // A deque is used because push_back on it leaves references to existing elements valid, so
    // c_str() pointers taken earlier stay good; a growing vector could move its strings. Being
    // static, the strings live as long as the cached table.
    static std::deque<std::string> names; // keys and memo names, kept for the table's lifetime
    // 12 × 6 = 72 Memo rows. i = 0, j = 0 gives key "AMeridian" with target "Memo7"; i = 9 (letter
    // G), j = 0 gives "GMeridian" with "Memo66".
    for (int i = 0; i < 12; ++i) {
        // One row per part.
        for (int j = 0; j < 6; ++j) {
            // The key string goes in first so its pointer can be taken before the memo name is
            // pushed.
            names.push_back(std::string(letters[i]) + parts[j]);
            // Still valid after the next push_back.
            const char *key = names.back().c_str();
            // The memo name is the number of memos[i][j] after "Memo".
            names.push_back("Memo" + std::to_string(memos[i][j]));
            // Both pointers point into names.
            b.add("Form6", key, "", names.back().c_str(), K::Memo);
        }
    }

    // ---- Report composer.
    b.add("Form8", "Label18_L", "Print", "spSkinSpeedButton1");
    // Diagram words as plain texts; addOwnTexts uses these keys for the print page hints.
    b.texts("Form8", {{"CircleHist", "Circle diagram"}, {"Hist", "Histogram"}, {"PointHist", "Point diagram"}});

    // ---- Stencil editor.
    b.add("Form10", "OkButton", "Enter", "OkButton");
    b.add("Form10", "CreateButton", "Create new", "CreateButton");
    // Header and Footer key the tab sheets; addOwnTexts names the rich edits with the same keys.
    b.add("Form10", "Header", "Header", "spSkinTabSheet1");
    b.add("Form10", "Footer", "Footer", "spSkinTabSheet2");
    // Queue label.
    b.add("Form10", "Queue", "Queue", "QueueLabel");
    // Stencils label.
    b.add("Form10", "Stencils", "Stencils", "StencilLabel");
    // Holder Form1 inside the stencil section: the main window's spSkinSpeedButton31 reads
    // Stencils.
    b.add(F1, "Stencils", "Stencils", "spSkinSpeedButton31");
    // Buttons reuse the questionnaire keys delete and change.
    b.add("Form10", "spSkinButton3_L", "delete", "DeleteButton");
    // Change button.
    b.add("Form10", "spSkinButton2_L", "change", "ChangeButton");
    // Form10's save button reads Form3's key Form3spSkinSpeedButton2.
    b.add("Form10", "Form3spSkinSpeedButton2", "Save", "spSkinButton1");

    // ---- Editor toolbars: hints.
    struct Toolbar {
        // Holder of the toolbar whose buttons follow.
        const char *holder;
        // A null entry means that toolbar has no button at that position.
        const char *buttons[11]; // first, Cut, Copy, Paste, Undo, Redo, Picture, Left, Center, Right, Font
    };
    // Four toolbars; the two Form1 toolbars have null at the Picture position.
    static const Toolbar toolbars[] = {
        {"Form10",
         {"spSkinSpeedButton1_L", "spSkinSpeedButton4_L", "spSkinSpeedButton5_L", "spSkinSpeedButton6_L",
          "spSkinSpeedButton7_L", "spSkinSpeedButton8_L", "spSkinSpeedButton10_L", "spSkinSpeedButton12_L",
          "spSkinSpeedButton13_L", "spSkinSpeedButton11_L", "FontButton"}},
        {"Form1",
         {"spSkinSpeedButton32", "spSkinSpeedButton33", "spSkinSpeedButton34", "spSkinSpeedButton35",
          "spSkinSpeedButton36", "spSkinSpeedButton37", nullptr, "spSkinSpeedButton38", "spSkinSpeedButton39",
          "spSkinSpeedButton40", "spSkinSpeedButton41"}},
        {"Form1",
         {"spSkinSpeedButton1_L", "spSkinSpeedButton4_L", "spSkinSpeedButton5_L", "spSkinSpeedButton6_L",
          "spSkinSpeedButton7_L", "spSkinSpeedButton8_L", nullptr, "spSkinSpeedButton12_L", "spSkinSpeedButton13_L",
          "spSkinSpeedButton11_L", "spSkinSpeedButton2_L"}},
        {"Form8",
         {"spSkinSpeedButton1_L", "spSkinSpeedButton4_L", "spSkinSpeedButton5_L", "spSkinSpeedButton6_L",
          "spSkinSpeedButton7_L", "spSkinSpeedButton8_L", "spSkinSpeedButton10_L", "spSkinSpeedButton12_L",
          "spSkinSpeedButton13_L", "spSkinSpeedButton11_L", "spSkinSpeedButton2_L"}},
    };
    // Key and English text per toolbar position, the same contents as wordKeys in addOwnTexts.
    static const Pair hintKeys[11] = {{"spSkinSpeedButton26", "Clear"}, {"Cut1", "Cut"},     {"Copy1", "Copy"},
                                      {"Paste1", "Paste"},              {"Undo1", "Undo"},   {"Redo1", "Redo"},
                                      {"Picture1", "Picture"},          {"Left1", "Left"},   {"Center1", "Center"},
                                      {"Right1", "Right"},              {"Font1", "Font"}};
    // Adds 11 + 10 + 10 + 11 = 42 Hint rows.
    for (const Toolbar &t : toolbars) {
        // Position i selects both the button and its key.
        for (int i = 0; i < 11; ++i) {
            // Skipping a null button adds nothing, and the later positions keep their index.
            if (t.buttons[i])
                b.add(t.holder, hintKeys[i].first, hintKeys[i].second, t.buttons[i], K::Hint);
        }
    }

    // ---- Point prescription.
    b.add("FormDiag_D1", "FormDiag_D1", "Compounding of a point", "FormDiag_D1");
    // Prescription buttons with built-in texts.
    b.ownText("FormDiag_D1", {{"spSkinButtonDiag_DD1", "color"},
                              {"spSkinButtonDiag_DD2", "frequency"},
                              {"spSkinButtonDiag_DD3", "delete"},
                              {"spSkinButtonDiag_DD4", "delete all"},
                              {"spSkinButtonDiag_DD5", "save"}});
    // Prescription messages as plain texts.
    b.texts("FormDiag_D1", {{"DeleteColorD", "Do you want to remove line?"},
                            {"SetColorLD", "Select line"},
                            {"DeleteColorAllD", "Do you want to remove all existing lines?"},
                            {"SaveColorD", "Save all and exit?"},
                            {"ColorErrorD", "Presence of point without the medical information is undesirable"}});

    // ---- LED colour order dialog.
    const char *CS = "ColorSettingsForm";
    // Key and English text of each channel.
    const Pair colours[3] = {{"Red", "Red"}, {"Green", "Green"}, {"Blue", "Blue"}};
    // Each of the three colours adds four rows: one caption for the control of the same name and
    // three items with argument i. For example i = 1 adds "Green" on Green and item 1 of RedBox,
    // GreenBox and BlueBox; twelve rows in all.
    for (int i = 0; i < 3; ++i) {
        // Caption on the control named like the colour.
        b.add(CS, colours[i].first, colours[i].second, colours[i].first);
        // Same items, in order, in all three boxes.
        for (const char *box : {"RedBox", "GreenBox", "BlueBox"})
            b.add(CS, colours[i].first, colours[i].second, box, K::Item, i);
    }
    // The three test buttons share key BlueTest with English text "Test".
    for (const char *button : {"BlueTest", "GreenTest", "TestRed"})
        b.add(CS, "BlueTest", "Test", button);
    // Key SettingsCansel, text "Cansel", control Cansel.
    b.add(CS, "SettingsCansel", "Cansel", "Cansel");
    // Colour label.
    b.add(CS, "RightColor", "Color", "ColorLabel");
    // Device colour label.
    b.add(CS, "DeviceColor", "Device color", "DeviceLabel");
    // Info label with an empty English text.
    b.add(CS, "SettingsInfo", "", "InfoLabel");
    // Save button reads Form3's key.
    b.add(CS, "Form3spSkinSpeedButton2", "Save", "Save");
    // Texts with no target.
    b.texts(CS, {{"Stop", "Stop"}, {"SettingsChanged", "Settings changed"}});

    // ---- Update and proxy form.
    const char *UF = "UpdateForm";
    // PleaseWait is shared with WaitForm's label.
    b.add(UF, "PleaseWait", "Please wait", "Label1");
    // Download button.
    b.add(UF, "DownLoad", "Download", "Download");
    // Proxy login label.
    b.add(UF, "Login", "Login", "LoginLabel");
    b.add(UF, "Password", "Password", "PasswordLabel");
    b.add(UF, "Server", "Server", "ServerLabel");
    b.add(UF, "Port", "Port", "PortLabel");
    // Proxy check box.
    b.add(UF, "ProxyCheck", "Use proxy", "ProxyCheck");
    // Connection error text.
    b.texts(UF, {{"ErrorConnect", "Error connect"}});

    // ---- Language editor.
    const char *FM = "FormMain";
    // Language editor controls, keyed apart from the main window's.
    b.add(FM, "SelectLanguage", "Select language", "Label3");
    b.add(FM, "Load", "Load", "spSkinButton1");
    b.add(FM, "Save", "Save", "spSkinButton3");
    // Key Annul, text "annul".
    b.add(FM, "Annul", "annul", "spSkinButton4");
    b.add(FM, "LoadURL", "Load from URL", "spSkinButton5");
    b.add(FM, "Find", "Find", "spSkinButton6");
    b.add(FM, "Close", "Close", "spSkinButton7");
    // These column texts are stored under holder Form1, not FormMain, and have no target.
    b.texts(F1, {{"Key", "Key"}, {"DefaultValue", "Default Value"}, {"CurrentValue", "Current Value"}});

    // ---- Value editor and language download.
    b.add("RedactorForm", "EnterButton", "Enter", "EnterButton");
    // The exit button reads the menu key N3 with null English text.
    b.add("RedactorForm", "N3", nullptr, "ExitButton");
    // OkButton key as in Form10.
    b.add("FormSelect", "OkButton", "Enter", "OkButton");
    // The cancel button also reads N3.
    b.add("FormSelect", "N3", nullptr, "CanselButton");

    // ---- User page.
    b.add("MyPage", "MyPage", "My Page", "MyPage");

    // ---- Data module.
    b.texts("DataModule1", {{"Both", "both"},
                            {"Power_L", "power: "},
                            {"Side_L", "side: "},
                            {"Degree_L", "degree: "},
                            {"MustWriteName", "You must write the name"},
                            {"MustChoosePrinterValue", "You must choose printer value"}});
    // Appended after all rows above, so its rows follow them in the returned vector.
    addOwnTexts(b);
    // The vector holds every row in push order.
    return b.rows;
}

} // namespace

// Returns the same table on every call; it is built on first use and lives until the program ends.
const std::vector<KeyEntry> &KeyTable()
{
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; build() runs just that one time.
    static const std::vector<KeyEntry> table = build();
    return table;
}

// Fixed list of 22 holder names; its first twelve, in order, are those of TakesLanguageFont.
const std::vector<const char *> &WindowHolders()
{
    // Built once on first call; the entries are literals.
    static const std::vector<const char *> holders = {
        "Form1",    "Form2",       "Form3",    "Form6",       "Form8",        "Form10",      "FormDiag_D1",
        "ColorSettingsForm", "UpdateForm", "FormMain", "RedactorForm", "FormSelect", "MyPage", "CorrectForm",
        "FormCTab", "FormDiag_D2", "Form9",    "Manual",      "UpdateUn",     "WaitForm",    "fmAgreement",
        "fmSendMessage"};
    // Reference stays valid for the program's lifetime.
    return holders;
}

// True only for the twelve holders listed below. The match is exact and case-sensitive; for
// example "MyPage", though in WindowHolders, gives false.
bool TakesLanguageFont(const char *holder)
{
    // The first twelve names of WindowHolders in the same order.
    static const char *const withFonts[] = {"Form1",      "Form2",       "Form3",    "Form6",
                                            "Form8",      "Form10",      "FormDiag_D1", "ColorSettingsForm",
                                            "UpdateForm", "FormMain",    "RedactorForm", "FormSelect"};
    // Linear scan over twelve entries; returns on the first match.
    for (const char *h : withFonts) {
        // holder must point to a NUL-terminated string, since it is compared as a string_view of
        // its characters.
        if (std::string_view(h) == holder)
            return true;
    }
    // No entry matched.
    return false;
}

} // namespace lang
