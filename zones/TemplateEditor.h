#pragma once
// The template editor: the tab spSkinTabSheetDiag_D1 of the questionnaire administration,
// where photo-point templates are made, opened, changed, saved and deleted.
//
// The editor works on a copy of one template in BUFER1 (one row per page, read in key
// order); it writes DIAGNOSTICS only when a template is saved or deleted (TemplateStore).
// Zone testing never touches BUFER1 or the editor's state. The points of the page shown
// live on the screen (EditorPointList) until SavePagePoints writes them into the page's
// row as a PhotoPointList.
//
// Work that is not saved is asked about before it is let go: "new project", choosing
// another template and closing the program ask the save question first, and a save that
// stops (no project name, or another template's name that is not to be replaced) keeps
// everything.

#include "ui_TemplateEditor.h"
#include "zones/TemplateStore.h"
#include "zones/ZoneForms.h"

#include "treatment/Shape.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;

namespace zones {
class PointBox;

// A point of the page shown in the editor.
struct ListComp {
    int Number = 0;
    int Expanded = 1; // 1: the box is rolled down
    TShape *Marker = nullptr;
    PointBox *Box = nullptr;
    QLabel *NumberLabel = nullptr;
    QString Name;
    QString Prescription = QStringLiteral("%");
    int32_t Color = 16777215; // the marker's colour as it is stored
    int Top = 0; // the stored position of the 8 x 8 marker
    int Left = 0;
    bool Deleted = false; // the point was deleted: not written, its controls are gone
};

class TemplateEditor : public QObject, public PrescriptionHost, private Ui::TemplateEditorTab {
    Q_OBJECT
public:
    // Makes the tab; the caller places it on its page control (tab()).
    TemplateEditor(QObject *parent, const QString &dataDir);
    ~TemplateEditor() override;
    QWidget *tab() const { return spSkinTabSheetDiag_D1; }

    // ---- Templates and pages ----
    void spSkinButtonDiag_D6Click();  // "<<"
    void spSkinButtonDiag_D1Click();  // "<"
    void spSkinButtonDiag_D2Click();  // ">"
    void spSkinButtonDiag_D8Click();  // ">>"
    void spSkinButtonDiag_D12Click(); // "load photo": add a page
    void spSkinButtonDiag_D11Click(); // "edit photo": replace the page's picture
    void spSkinButtonDiag_D15Click(); // "delete photo": delete the page
    void spSkinButtonDiag_D3Click();  // "save project"
    void spSkinButtonDiag_D9Click();  // "new project"
    void spSkinButtonDiag_D10Click(); // "delete project"
    void spSkinComboBoxDiag_D1Change(); // a template chosen: open it
    void spSkinSpinEditDiag_D1Change(); // DOWN
    void spSkinSpinEditDiag_D2Change(); // UP

    enum class SaveResult { Saved, Declined, Stopped };
    // ask: the save question is asked (false when it was answered already).
    SaveResult SaveProject(bool ask = true);
    void ResetTemplateEditor();
    void LoadPagePicture();
    // Fills the template box from DIAGNOSTICS and selects item 0.
    void FillTemplateBox();
    // Before the program closes: false when the practitioner keeps the program open
    // (cancelled the save question, or the save stopped).
    bool QueryClose();

    // ---- Points on the page ----
    void ImageDiag_D2MouseDown(int X, int Y); // the picture clicked at (X, Y), picture coordinates
    void ShapeCol_D5MouseDown(ListComp *point); // a marker clicked
    void spSkinButtonDiag_D4Click();  // "delete"
    void spSkinButtonDiag_D14Click(); // "delete all"
    void spSkinButtonDiag_D5Click();  // "set color"
    void spSkinGroupBoxDiag6Resize(ListComp *point); // a box rolled up or down
    void Image19DMouseDown(ListComp *point);         // a prescription icon clicked
    void SavePagePoints();
    void LoadPagePoints();
    void HidePagePoints();
    void ConfirmPointRename();
    // The blink of a point just placed (BlinkTimer, 500 ms): nine toggles, then shown. The
    // editor blinks its own markers only; the treatment page's shapes are not its business.
    void BlinkTimerTick();

    // PrescriptionHost
    QString SelectedPrescription() const override;
    void SetSelectedPrescription(const QString &text) override;
    void PrescriptionFormClosed() override;
    QString UpCaption() const override;
    QString DownCaption() const override;

    // ---- State ----
    int LastPageId = 0;
    bool TemplateOpened = false;
    QString PictureFileName;
    const std::vector<std::unique_ptr<ListComp>> &EditorPointList() const { return points_; }
    bool HasPointList() const { return hasList_; }
    ListComp *Current() const { return current_; }
    int EditorPointCount = 0;
    int NextPointBoxTop = 0;
    bool PointSelected = false;
    bool DeleteOnNextClick = false;
    // Something was changed since the template was opened, saved or reset.
    bool Modified() const { return modified_; }
    bool PageShown() const;
    QTimer *BlinkTimer = nullptr; // the blink of a new point
    TShape *BlinkingMarker() const { return blinking_; }

    QComboBox *templateBox() const { return spSkinComboBoxDiag_D1; }
    QWidget *spSkinTabSheetDiag_D1 = nullptr; // the tab

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString projectName() const;
    void showPageControls(bool on);
    void showPicture(const QImage &image);
    void setThresholds(int down, int up);
    void addPageRow(const QString &file);
    ListComp *makePoint(int top, int left, int32_t color, const QString &name, const QString &description,
                        const QString &prescription);
    void placeMarker(ListComp *p, bool enlarged);
    void leaveSelectedPoint();
    void selectPoint(ListComp *p);
    void endSelection();
    void deletePoint(ListComp *p);
    void updateBoxArea();
    void stopBlink(bool show);
    void disarmDelete();
    void setModified() { modified_ = true; }
    QString pointNameText() const;
    QString saveQuestion() const; // the question before a template is saved
    void navigate(int move);

    QString dataDir_;
    QString openedName_; // the name of the template opened (TemplateOpened)
    std::vector<std::unique_ptr<ListComp>> points_;
    bool hasList_ = false;
    ListComp *current_ = nullptr;
    ListComp *newest_ = nullptr; // the point placed or loaded last on the page shown
    QPointer<TShape> blinking_;
    int blinkCount_ = 0;
    bool modified_ = false;
    bool loading_ = false;
};

} // namespace zones
