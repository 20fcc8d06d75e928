// The treatment and reminder pages of the main window.

#include "core/Form1.h"

#include "platform/Folders.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"
#include "treatment/TreatmentPictures.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace {

QPixmap ProgramPicture(const QString &file)
{
    return QPixmap(plat::programDir() + u'/' + file);
}

// A scroll bar standing beside a scroll area moves it, and follows it.
void BindScrollBar(QScrollArea *area, QScrollBar *bar)
{
    QScrollBar *inner = area->verticalScrollBar();
    QObject::connect(inner, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setRange(min, max); });
    QObject::connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    bar->setRange(inner->minimum(), inner->maximum());
    bar->setPageStep(inner->pageStep());
    QObject::connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner] { bar->setPageStep(inner->pageStep()); });
}

} // namespace

void TForm1::connectTreatmentPage()
{
    Ui::TreatmentPage::setupUi(TreatmentPanel);

    for (auto [area, bar] : {std::pair{static_cast<QScrollArea *>(spSkinScrollBox5_L), spSkinScrollBar1_L},
                             std::pair{static_cast<QScrollArea *>(spSkinScrollBox5), spSkinScrollBar1},
                             std::pair{static_cast<QScrollArea *>(treatmentZoneBox), treatmentZoneScrollBar},
                             std::pair{static_cast<QScrollArea *>(InquirerBox), InquirerScrollBar},
                             std::pair{static_cast<QScrollArea *>(InquirerBox2), InquirerScroll},
                             std::pair{static_cast<QScrollArea *>(InquirerBox3), InquirerScroll2}})
        BindScrollBar(area, bar);

    // Pictures drawn beside the program.
    lhand->setPixmap(ProgramPicture(treat::ZoneHandFile(true)));
    rhand->setPixmap(ProgramPicture(treat::ZoneHandFile(false)));
    h2l->setPixmap(ProgramPicture(treat::PointHandFile(true, true)));
    hl->setPixmap(ProgramPicture(treat::PointHandFile(false, true)));
    hr->setPixmap(ProgramPicture(treat::PointHandFile(false, false)));
    h2r->setPixmap(ProgramPicture(treat::PointHandFile(true, false)));
    Image26_L->setPixmap(h2l->pixmap());
    Image27_L->setPixmap(hl->pixmap());
    Image28_L->setPixmap(hr->pixmap());
    Image29_L->setPixmap(h2r->pixmap());
    int kind = 1;
    for (QLabel *needle : {Image31_L, Image32_L, Image33_L})
        needle->setPixmap(ProgramPicture(treat::NeedleFile(kind++)));

    buildTreatmentShapes();
}

// The zone shapes and the point markers, made from the tables of their places.
void TForm1::buildTreatmentShapes()
{
    for (const treat::ZoneShapePlace &z : treat::ZoneShapePlaces()) {
        auto *s = new TShape(treatmentZoneContents);
        s->setObjectName(z.name);
        s->setShapeType(TShape::Ellipse);
        s->setGeometry(z.rect);
        s->setBrushColor(Qt::white);
        s->setAccessibleName(z.name);
        s->setToolTip(z.name);
        connect(s, &TShape::mouseDown, this, &TForm1::Zone1MouseDown);
    }
    const auto &points = treat::TreatmentPoints();
    for (int i = 0; i < treat::kPointCount; ++i) {
        const treat::TreatmentPoint &p = points[size_t(i)];
        const QString hand = i < treat::kRightHandFirst ? QStringLiteral("left") : QStringLiteral("right");
        const QString pointName = QLatin1String(p.name) + u' ' + hand;
        struct Tab {
            QWidget *contents;
            const char *name;
            void (TForm1::*handler)(TShape *);
        };
        for (const Tab &t : {Tab{treatmentColorContents, p.colorMarker, &TForm1::Shape18_LMouseDown},
                             Tab{treatmentNeedleContents, p.needleMarker, &TForm1::Shape137_LMouseDown}}) {
            auto *s = new TShape(t.contents);
            s->setObjectName(QLatin1String(t.name));
            s->setShapeType(TShape::Circle);
            s->setGeometry(p.left, p.top, treat::kMarkerSize, treat::kMarkerSize);
            s->setBrushColor(Qt::black);
            s->setAccessibleName(pointName);
            s->setToolTip(pointName);
            connect(s, &TShape::mouseDown, this, t.handler);
        }
    }
}

void TForm1::spSkinSpeedButton4Click()
{
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.reminders = steps.interview = steps.measuring = true;
    LeavePage(steps);
    PageCode = pcTreatment;
    ShowOnlyPanel(TreatmentPanel);
    CancelClientEdit();
}

void TForm1::LeaveTreatmentBusy()
{
    SetInquiryViewActive(0);
}

void TForm1::RefreshTreatmentView() {}
void TForm1::TreatmentTestsBeforeScroll() {}
void TForm1::TreatmentTestsAfterScroll() {}
void TForm1::spSkinPageControl1_LChange(int) {}
void TForm1::DateBox2Change() {}
void TForm1::DateBox3Change() {}
void TForm1::connectTreatmentData() {}
void TForm1::Zone1MouseDown(TShape *) {}
void TForm1::Shape18_LMouseDown(TShape *) {}
void TForm1::Shape137_LMouseDown(TShape *) {}

void TForm1::SaveTestTexts() {}
void TForm1::SaveZoneCodes() {}
void TForm1::SaveColorResults() {}
void TForm1::SaveNeedleResults() {}
void TForm1::BuildColorPointTable() {}
void TForm1::BuildNeedlePointTable() {}
