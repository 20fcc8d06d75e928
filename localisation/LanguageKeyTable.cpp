#include "localisation/LanguageKeyTable.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>

namespace lang {
namespace {

using K = TargetKind;
using Pair = std::pair<const char *, const char *>;

class Builder {
public:
    std::vector<KeyEntry> rows;

    void add(const char *h, const char *key, const char *english, const char *target, K kind = K::Caption,
             int arg = 0, const char *prefix = nullptr, const char *suffix = nullptr)
    {
        rows.push_back({h, key, english, target, kind, arg, prefix, suffix});
    }
    // Keys that name their own control, with the design caption as built-in text.
    void own(const char *h, std::initializer_list<const char *> keys)
    {
        for (const char *k : keys)
            add(h, k, nullptr, k);
    }
    // Keys that name their own control, with a built-in text.
    void ownText(const char *h, std::initializer_list<Pair> keys)
    {
        for (const auto &[k, e] : keys)
            add(h, k, e, k);
    }
    // Language texts only.
    void texts(const char *h, std::initializer_list<Pair> keys)
    {
        for (const auto &[k, e] : keys)
            add(h, k, e, nullptr, K::Text);
    }
};

std::vector<KeyEntry> build()
{
    Builder b;
    const char *F1 = "Form1";

    // ---- Main window: the main menu.
    b.own(F1, {"N1"});
    b.add(F1, "Update1", "Update", "Update1");
    b.own(F1, {"N3", "N4", "N5", "N6", "N7", "N8"});
    b.add(F1, "Manual1", "About", "Manual1");
    b.own(F1, {"U1", "MyPage1", "Correct1"});
    b.add(F1, "Loadlanguages1", "language redactor", "Loadlanguages1");
    b.own(F1, {"Colorsettings1", "Inquireradministration1"});
    b.add(F1, "EditLanguage1", nullptr, "Editlanguage1");
    b.add(F1, "ProxySettings1", "Proxy settings", "Proxysettings1");

    // ---- Client page.
    b.ownText(F1, {{"spSkinLabel1", "Clients"}, {"spSkinLabel2", "Search"}});
    b.own(F1, {"spSkinLabel3"});
    b.ownText(F1, {{"spSkinStdLabel10", "Search by"}});
    b.add(F1, "findId", "ID Number", "findId");
    b.own(F1, {"findName", "findSurname", "findBirthday", "findCity", "findAdress", "findPhone", "findEmail",
               "spSkinGroupBox2", "spSkinGroupBox3", "spSkinStdLabel1", "spSkinStdLabel2", "spSkinStdLabel3"});
    b.add(F1, "spSkinLabel5", "Client card", "spSkinLabel5");
    b.own(F1, {"spSkinLabel6", "spSkinLabel7"});
    // The second set of card labels takes the first set's texts.
    const Pair cardLabels[] = {{"spSkinLabel8", "Label88"},  {"spSkinLabel9", "Label89"},  {"spSkinLabel10", "Label90"},
                               {"spSkinLabel11", "Label91"}, {"spSkinLabel12", "Label96"}, {"spSkinLabel13", "Label94"},
                               {"spSkinLabel14", "Label92"}, {"spSkinLabel15", "Label93"}, {"spSkinLabel16", "Label95"},
                               {"spSkinLabel17", "Label98"}, {"spSkinLabel19", "Label99"}, {"spSkinLabel18", "Label97"}};
    const Pair cardEnglish[] = {{"spSkinLabel8", "Birth date"}, {"spSkinLabel9", "Sex"},
                                {"spSkinLabel10", "Height"},    {"spSkinLabel11", "Weight"},
                                {"spSkinLabel12", "Country"},   {"spSkinLabel13", "City"},
                                {"spSkinLabel14", "Address"},   {"spSkinLabel15", "Address2"},
                                {"spSkinLabel16", "Zip Code"},  {"spSkinLabel17", "Work phone"},
                                {"spSkinLabel19", "Home phone"}, {"spSkinLabel18", "Cell phone"}};
    for (int i = 0; i < 12; ++i) {
        b.add(F1, cardEnglish[i].first, cardEnglish[i].second, cardEnglish[i].first);
        b.add(F1, cardLabels[i].first, cardEnglish[i].second, cardLabels[i].second);
    }
    b.add(F1, "spSkinLabel20", "E-mail", "spSkinLabel20");
    b.add(F1, "spSkinLabel21", "WEB", "spSkinLabel21");
    b.own(F1, {"spSkinLabel22"});
    b.add(F1, "spSkinLabel4", "ID", "spSkinLabel4");
    b.own(F1, {"spSkinSpeedButton18", "spSkinSpeedButton16", "spSkinSpeedButton17"});
    b.add(F1, "SpSkinGroupBox1", "Fast search", "spSkinGroupBox1");
    b.texts(F1, {{"male", "Male"},
                 {"female", "Female"},
                 {"msgnotname", "You have not entered a name"},
                 {"msgnotsex", "You have not specified the sex"},
                 {"msgnotsurname", "You have not entered a surname"},
                 {"msgnotbirthday", "You have not named date of the birth"}});

    // ---- Measuring page.
    b.own(F1, {"spSkinGroupBox4", "spSkinGroupBox5", "spSkinSpeedButton14", "spSkinSpeedButton20"});
    b.add(F1, "spSkinCheckRadioBox2", "Auto next", "spSkinCheckRadioBox2");
    b.own(F1, {"Label20"});
    b.add(F1, "GoToNewDiag", "Zone Test", "GoToNewDiag");
    b.add(F1, "point", "Point", "Label13");
    b.add(F1, "meridian", "Meridian", "Label14");
    b.add(F1, "energy", "Energy", "Label15");
    b.add(F1, "shortsecond", "S", "Label11", K::Caption, 0, "1");
    b.add(F1, "shortsecond", "S", "Label10", K::Caption, 0, "2");
    b.add(F1, "shortsecond", "S", "Label8", K::Caption, 0, "3");
    b.add(F1, "InDiagButton", "Yin", "InDiagButton2");
    b.add(F1, "InDiagButton", "Yin", "InDiagButton1");
    b.add(F1, "YangDiagButton", "Yang", "YangDiagButton2");
    b.add(F1, "YangDiagButton", "Yang", "YangDiagButton1");
    b.add(F1, "left", "Left", "spSkinLabel24");
    b.add(F1, "right", "Right", "spSkinLabel25");
    b.texts(F1, {{"shortleft", "L"}, {"shortright", "R"}});

    // ---- Results page and the toolbar.
    b.add(F1, "DBGrid", "Test date time", "DBGrid3", K::GridTitle);
    b.add(F1, "DBGrid", "Test date time", "DBGrid2", K::GridTitle);
    b.add(F1, "left", "Left", "Label12");
    b.add(F1, "right", "Right", "Label16");
    b.own(F1, {"DeleteDiagnostic"});
    b.texts(F1, {{"FootStr1", "B-L.intestine   J-Triple heater    F-S.intestine    C-Stomach   K-Gall Bl.   G-Urinary  Bl."},
                 {"FootStr2", "A-Lung    I-Heart constrictor   E-Heart   L-Liver   D-Spleen (pancreas)     H-Kidney"}});
    b.own(F1, {"spSkinSpeedButton30"});

    // ---- Treatment page.
    b.own(F1, {"spSkinTabSheet1", "spSkinTabSheet2", "spSkinTabSheet3", "spSkinTabSheet4", "spSkinTabSheet5",
               "spSkinSpeedButton28", "spSkinSpeedButton26", "spSkinSpeedButton27"});
    b.add(F1, "spSkinLabel23", "Color zone", "spSkinLabel23");
    b.add(F1, "spSkinLabel34_L", nullptr, "spSkinLabel34");
    b.add(F1, "spSkinLabel36_L", "Kind of needle", "spSkinLabel36_L");
    b.add(F1, "spSkinSpeedButton25_L", nullptr, "spSkinSpeedButton25");
    b.add(F1, "spSkinSpeedButton25_L", nullptr, "spSkinSpeedButton30_L");
    b.add(F1, "spSkinSpeedButton21_L", nullptr, "spSkinSpeedButton21");
    b.add(F1, "spSkinSpeedButton21_L", nullptr, "spSkinSpeedButton31_L");
    b.add(F1, "spSkinSpeedButton29_L", nullptr, "spSkinSpeedButton29");
    b.add(F1, "spSkinSpeedButton29_L", nullptr, "spSkinSpeedButton32_L");
    const char *recommendation = "It is recommended to find painful points and massage them or apply a definite "
                                 "color, heat up with moxa or seed therapy.";
    b.add(F1, "TextRecommendation", recommendation, "spSkinStdLabel4");
    b.add(F1, "TestingDate", "Testing date", "spSkinLabel26");
    b.texts(F1, {{"InquirerDate", "Inquirer date"},
                 {"ColorPointInfo", ""},
                 {"NeedlePointInfo", ""},
                 {"OpenPointInfo", ""},
                 {"ResultsInfo", ""},
                 {"Result_Test", "Results"},
                 {"Recomend_Test", "Recomendations"}});
    b.ownText(F1, {{"Label75", "Tonification"}, {"Label76", "Sedation"}});
    const Pair openPoint[] = {{"Man", "RadioButton1"},  {"Woman", "RadioButton2"}, {"Year", "Label77"},
                              {"Month", "Label78"},     {"Day", "Label79"},         {"Time", "Label80"},
                              {"Point", "Label81"},     {"Hand", "Label82"}};
    for (const auto &[k, t] : openPoint)
        b.add(F1, k, k, t);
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
    static const char *organButtons[12] = {"RadioButton5",  "RadioButton6",  "RadioButton7",  "RadioButton8",
                                           "RadioButton9",  "RadioButton10", "RadioButton11", "RadioButton12",
                                           "RadioButton13", "RadioButton14", "RadioButton15", "RadioButton16"};
    for (int i = 0; i < 12; ++i)
        b.add(F1, organs[i].first, organs[i].second, organButtons[i]);
    b.texts(F1, {{"LeftSide", "Left side"}, {"RightSide", "Right side"}, {"HandLeft", "Hand left"}, {"HandRight", "Hand right"}});
    b.add(F1, "AboutTreatment", "", "t1", K::Memo);
    b.add(F1, "AboutTreatment", "", "spSkinMemo21", K::Memo);
    b.add(F1, "MengMethod", "", "t2", K::Memo);
    b.add(F1, "MagnetMethod", "", "t3", K::Memo);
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
    b.add(F1, "spSkinSpeedButton26", "Clear", "Clear1");
    b.add(F1, "spSkinTabSheet4", "OpenPoint", "OpenPoint1");
    b.add(F1, "Meridian1", "Meridian", "Label83");
    b.add(F1, "spSkinSpeedButton26", "Clear", "Button2");
    b.add(F1, "View1", "View", "Button3");
    // Colour planner.
    b.add(F1, "spSkinGroupBox7", "Information", "Label25");
    b.add(F1, "ColorCount", "Color count", "Label26", K::Caption, 0, nullptr, " ");
    b.add(F1, "TotalTime", "Total time", "Label27", K::Caption, 0, nullptr, " ");
    b.add(F1, "Time", "Time", "spSkinLabel31");
    b.add(F1, "AddColor", "Add color", "BitBtn10");
    b.add(F1, "Preview", "Preview", "BitBtn9");
    b.add(F1, "R", "R", "Label28");
    b.add(F1, "G", "G", "Label29");
    b.add(F1, "B", "B", "Label30");
    b.add(F1, "TabSheet1", "Planner task", "TabSheet1");
    b.add(F1, "TabSheet2", "Main Palette", "TabSheet3");
    b.ownText(F1, {{"BitBtn5", "Open task list"},
                   {"BitBtn6", "Save task list"},
                   {"BitBtn7", "Play task list"},
                   {"BitBtn8", "Stop task list"},
                   {"BitBtn4", "Delete all task"},
                   {"BitBtn3", "Delete task"},
                   {"BitBtn1", "Add task"},
                   {"BitBtn2", "Edit task"}});
    b.add(F1, "Colour1", "Colour", "spSkinLabel30");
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
    b.add(F1, "spSkinCheckradioBox1_L", "left", "spSkinCheckRadioBox1_L");
    b.add(F1, "spSkinCheckradioBox3_L", "right", "spSkinCheckRadioBox3_L");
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
    b.add(F1, "spSkinComboBoxDiag_D1", "saved projects", "spSkinComboBoxDiag_D1", K::EditText);
    b.add(F1, "spSkinEditDiag_D2", "project name", "spSkinEditDiag_D2", K::EditText);
    b.add(F1, "spSkinEditDiag_D1", "point name", "spSkinEditDiag_D1", K::EditText);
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
    b.add(F1, "spSkinSpeedButtonDiag_D1", "load photo", "spSkinSpeedButtonDiag_D1", K::Hint);
    b.add(F1, "Database maintnance", "Database maintnance", "spSkinTabSheet7");
    b.ownText(F1, {{"spSkinStdLabel19_L", "left"}, {"spSkinStdLabel20_L", "right"}});
    b.own(F1, {"spSkinButtonDiag_D3", "spSkinButtonDiag_D10",
               "spSkinButtonDiag_D14", "spSkinButtonDiag_D4", "spSkinStdLabelDiag_D9", "spSkinStdLabelDiag_D11",
               "spSkinStdLabelDiag_D10", "lbImportingData", "lbPrevBasePath", "rbImPass", "rbNormGens",
               "btnImportData", "lbBaseErrorsHandling", "btnDelBase", "btnRefineGens", "rbLocalProtocol",
               "rbNetProtocol"});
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
    b.ownText(F1, {{"spSkinGroupBoxL_D1", "Test diagram"}, {"spSkinRadioGroupL_D1", "Method"}});
    b.add(F1, "spSkinRadioGroupL_D1a", "test", "RadioButtonL_D1");
    b.add(F1, "spSkinRadioGroupL_D1b", "test and color", "RadioButtonL_D2");
    b.add(F1, "spSkinRadioGroupL_D1c", "test and frequency", "RadioButtonL_D3");
    b.add(F1, "spSkinRadioGroupL_D1d", "test,color and frequency", "RadioButtonL_D4");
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
    b.add(F1, "spSkinTabSheet3", nullptr, "TestNeedleLabel");
    b.add(F1, "spSkinTabSheet3", nullptr, "InquirerNeedleLabel");
    b.add(F1, "spSkinTabSheet2", nullptr, "InquirerColorLabel");
    b.texts(F1, {{"GeneralGraphics", "General graphics"},
                 {"Inquirer", "inquirer"},
                 {"Test", "test"},
                 {"Sorry", "Sorry, but your have't passed diagnostic test"},
                 {"Warning", "Stencil language must to be the same of application language then it will be used"}});

    // ---- About box.
    b.add("Form2", "N8", "About", "Form2");
    b.add("Form2", "Form2spSkinStdLabel1", "Program for diagnostic and treatment by Halvani method", "spSkinStdLabel1");
    static const char *aboutKeys[10] = {"AboutString1", "AboutString2", "AboutString3", "AboutString4", "AboutString5",
                                        "AboutString6", "AboutString7", "AboutString8", "AboutString9", "AboutString10"};
    static const char *aboutLabels[10] = {"spSkinStdLabel3", "spSkinStdLabel4",  "spSkinStdLabel5", "spSkinStdLabel6",
                                          "spSkinStdLabel7", "spSkinStdLabel8",  "spSkinStdLabel9", "spSkinStdLabel10",
                                          "spSkinStdLabel11", "spSkinStdLabel12"};
    for (int i = 0; i < 10; ++i)
        b.add("Form2", aboutKeys[i], "", aboutLabels[i]);

    // ---- Symptoms table.
    b.add("Form6", "HeighConduction", "Heigh conduction", "Label17");
    b.add("Form6", "LowConduction", "Low conduction", "Label23");
    b.add("Form6", "meridian", "Meridian", "Memo1", K::Memo);
    b.add("Form6", "SpecificOrgan", "", "Memo2", K::Memo);
    b.add("Form6", "FirstSymptoms", "", "Memo4", K::Memo);
    b.add("Form6", "FirstSymptoms", "", "Memo5", K::Memo);
    b.add("Form6", "SecondSymptoms", "", "Memo3", K::Memo);
    b.add("Form6", "SecondSymptoms", "", "Memo6", K::Memo);
    static const char *letters[12] = {"A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C"};
    static const int memos[12][6] = {{7, 8, 9, 10, 11, 12},       {14, 15, 16, 17, 18, 13}, {20, 21, 22, 23, 24, 19},
                                     {26, 27, 28, 29, 30, 25},    {31, 32, 33, 34, 35, 36}, {37, 38, 39, 40, 41, 42},
                                     {43, 44, 45, 46, 47, 48},    {49, 50, 51, 52, 53, 54}, {55, 56, 57, 58, 59, 60},
                                     {66, 65, 64, 63, 62, 61},    {72, 71, 70, 69, 68, 67}, {78, 77, 76, 75, 74, 73}};
    static const char *parts[6] = {"Meridian", "Organ", "HFirst", "HSecond", "LFirst", "LSecond"};
    static std::deque<std::string> names; // keys and memo names, kept for the table's lifetime
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 6; ++j) {
            names.push_back(std::string(letters[i]) + parts[j]);
            const char *key = names.back().c_str();
            names.push_back("Memo" + std::to_string(memos[i][j]));
            b.add("Form6", key, "", names.back().c_str(), K::Memo);
        }
    }

    // ---- Report composer.
    b.add("Form8", "Label18_L", "Print", "spSkinSpeedButton1");
    b.texts("Form8", {{"CircleHist", "Circle diagram"}, {"Hist", "Histogram"}, {"PointHist", "Point diagram"}});

    // ---- Stencil editor.
    b.add("Form10", "OkButton", "Enter", "OkButton");
    b.add("Form10", "CreateButton", "Create new", "CreateButton");
    b.add("Form10", "Header", "Header", "spSkinTabSheet1");
    b.add("Form10", "Footer", "Footer", "spSkinTabSheet2");
    b.add("Form10", "Queue", "Queue", "QueueLabel");
    b.add("Form10", "Stencils", "Stencils", "StencilLabel");
    b.add(F1, "Stencils", "Stencils", "spSkinSpeedButton31");
    b.add("Form10", "spSkinButton3_L", "delete", "DeleteButton");
    b.add("Form10", "spSkinButton2_L", "change", "ChangeButton");
    b.add("Form10", "Form3spSkinSpeedButton2", "Save", "spSkinButton1");

    // ---- Editor toolbars: hints.
    struct Toolbar {
        const char *holder;
        const char *buttons[11]; // first, Cut, Copy, Paste, Undo, Redo, Picture, Left, Center, Right, Font
    };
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
    static const Pair hintKeys[11] = {{"spSkinSpeedButton26", "Clear"}, {"Cut1", "Cut"},     {"Copy1", "Copy"},
                                      {"Paste1", "Paste"},              {"Undo1", "Undo"},   {"Redo1", "Redo"},
                                      {"Picture1", "Picture"},          {"Left1", "Left"},   {"Center1", "Center"},
                                      {"Right1", "Right"},              {"Font1", "Font"}};
    for (const Toolbar &t : toolbars) {
        for (int i = 0; i < 11; ++i) {
            if (t.buttons[i])
                b.add(t.holder, hintKeys[i].first, hintKeys[i].second, t.buttons[i], K::Hint);
        }
    }

    // ---- Point prescription.
    b.add("FormDiag_D1", "FormDiag_D1", "Compounding of a point", "FormDiag_D1");
    b.ownText("FormDiag_D1", {{"spSkinButtonDiag_DD1", "color"},
                              {"spSkinButtonDiag_DD2", "frequency"},
                              {"spSkinButtonDiag_DD3", "delete"},
                              {"spSkinButtonDiag_DD4", "delete all"},
                              {"spSkinButtonDiag_DD5", "save"}});
    b.texts("FormDiag_D1", {{"DeleteColorD", "Do you want to remove line?"},
                            {"SetColorLD", "Select line"},
                            {"DeleteColorAllD", "Do you want to remove all existing lines?"},
                            {"SaveColorD", "Save all and exit?"},
                            {"ColorErrorD", "Presence of point without the medical information is undesirable"}});

    // ---- LED colour order dialog.
    const char *CS = "ColorSettingsForm";
    const Pair colours[3] = {{"Red", "Red"}, {"Green", "Green"}, {"Blue", "Blue"}};
    for (int i = 0; i < 3; ++i) {
        b.add(CS, colours[i].first, colours[i].second, colours[i].first);
        for (const char *box : {"RedBox", "GreenBox", "BlueBox"})
            b.add(CS, colours[i].first, colours[i].second, box, K::Item, i);
    }
    for (const char *button : {"BlueTest", "GreenTest", "TestRed"})
        b.add(CS, "BlueTest", "Test", button);
    b.add(CS, "SettingsCansel", "Cansel", "Cansel");
    b.add(CS, "RightColor", "Color", "ColorLabel");
    b.add(CS, "DeviceColor", "Device color", "DeviceLabel");
    b.add(CS, "SettingsInfo", "", "InfoLabel");
    b.add(CS, "Form3spSkinSpeedButton2", "Save", "Save");
    b.texts(CS, {{"Stop", "Stop"}, {"SettingsChanged", "Settings changed"}});

    // ---- Update and proxy form.
    const char *UF = "UpdateForm";
    b.add(UF, "PleaseWait", "Please wait", "Label1");
    b.add(UF, "DownLoad", "Download", "Download");
    b.add(UF, "Login", "Login", "LoginLabel");
    b.add(UF, "Password", "Password", "PasswordLabel");
    b.add(UF, "Server", "Server", "ServerLabel");
    b.add(UF, "Port", "Port", "PortLabel");
    b.add(UF, "ProxyCheck", "Use proxy", "ProxyCheck");
    b.texts(UF, {{"ErrorConnect", "Error connect"}});

    // ---- Language editor.
    const char *FM = "FormMain";
    b.add(FM, "SelectLanguage", "Select language", "Label3");
    b.add(FM, "Load", "Load", "spSkinButton1");
    b.add(FM, "Save", "Save", "spSkinButton3");
    b.add(FM, "Annul", "annul", "spSkinButton4");
    b.add(FM, "LoadURL", "Load from URL", "spSkinButton5");
    b.add(FM, "Find", "Find", "spSkinButton6");
    b.add(FM, "Close", "Close", "spSkinButton7");
    b.texts(F1, {{"Key", "Key"}, {"DefaultValue", "Default Value"}, {"CurrentValue", "Current Value"}});

    // ---- Value editor and language download.
    b.add("RedactorForm", "EnterButton", "Enter", "EnterButton");
    b.add("RedactorForm", "N3", nullptr, "ExitButton");
    b.add("FormSelect", "OkButton", "Enter", "OkButton");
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
    return b.rows;
}

} // namespace

const std::vector<KeyEntry> &KeyTable()
{
    static const std::vector<KeyEntry> table = build();
    return table;
}

const std::vector<const char *> &WindowHolders()
{
    static const std::vector<const char *> holders = {"Form1",       "Form2",  "Form3",    "Form6",    "Form8",
                                                      "Form10",      "FormDiag_D1", "ColorSettingsForm",
                                                      "UpdateForm",  "FormMain",    "RedactorForm",
                                                      "FormSelect",  "MyPage"};
    return holders;
}

} // namespace lang
