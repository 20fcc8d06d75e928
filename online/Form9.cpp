/*
 * Dialog for one client's online graph. On every show that the program itself triggers, FormShow
 * attaches the two grids to the data module's test and dot sources (once only), widens their date
 * columns, refills the meridian box, filters both tables to the current client and draws the graph
 * of the current test. ShowOnlineGraph reads the test's 24 point values, builds a request from
 * them, applies the proxy settings and loads the request into a browser that is created the first
 * time it is needed. The request's address is then shown in lbLink.
 */
#include "online/Form9.h"

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "core/SharedTypes.h"
#include "online/PageHost.h"
#include "online/ProxyStore.h"
#include "online/WebRequests.h"
#include "platform/db/DataSource.h"

#include <QHeaderView>
#include <QShowEvent>

FormOnFirstUse<TForm9> Form9("Form9");

TForm9::TForm9(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    GridStack->setCurrentWidget(DBGrid2);
    connect(spSkinButton1, &QAbstractButton::clicked, this, [this] { spSkinButton1Click(); });
    connect(spSkinButton2, &QAbstractButton::clicked, this, [this] { spSkinButton2Click(); });
}

void TForm9::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; it
    // leaves the grids, filter and graph as they were.
    if (!event->spontaneous())
        FormShow();
}

// The grids show the data module's TESTS and DOTS; tied when the form is first shown.
void TForm9::connectData()
{
    // If the data module does not exist yet, no flag is set, so the next show tries again; once
    // the grids are attached, they are never attached a second time.
    if (dataConnected_ || !DataModule1)
        return;
    dataConnected_ = true;
    const struct {
        QTableView *view;
        plat::db::DataSource *source;
    } grids[] = {{DBGrid2, DataModule1->TestDataSource1}, {DBGrid3, DataModule1->DataSource1}};
    for (const auto &g : grids) {
        // The model is parented to its view, so it lives as long as the grid; only the TEST_DATE
        // column is shown.
        auto *model = new plat::db::TableModel(g.source, g.view);
        model->setColumns({QStringLiteral("TEST_DATE")});
        model->setColumnTitle(0, Lang().value(QStringLiteral("Form9DBGrid"), QStringLiteral("Test Date Time")));
        model->attachView(g.view);
        g.view->verticalHeader()->hide();
        g.view->setWordWrap(false);
    }
}

WebPage *TForm9::browser()
{
    if (!browser_) {
        // The page is built only when the first graph is loaded; its accessible name is set again
        // whenever the language changes.
        browser_ = CreateWebPageIn(spSkinPanel1, QStringLiteral("WebBrowser1"), QString());
        FollowLanguage(browser_->widget(),
                       [w = browser_->widget()] { w->setAccessibleName(LangText("OnlineGraphPage", "Online graph")); });
    }
    return browser_;
}

void TForm9::FormShow()
{
    connectData();
    // The date column is as wide as its title in the language shown, at least its design width.
    for (QTableView *grid : {DBGrid2, DBGrid3})
        grid->setColumnWidth(0, std::max(136, grid->horizontalHeader()->sectionSizeHint(0)));
    const QString meridian = Lang().value(QStringLiteral("meridian"), QStringLiteral("Meridian"));
    spSkinComboBox3->clear();
    for (const char *pair : {"  A-I", "  E-L", "  D-H", "  B-J", "  F-C", "  K-G"})
        spSkinComboBox3->addItem(meridian + QLatin1String(pair));
    spSkinComboBox3->setCurrentIndex(0);

    // The current client's tests: exactly this client's (the code is bound, never spliced).
    if (DataModule1) {
        const QString code = Form1 ? Form1->CurrentClientCode() : QString();
        // A table that is not active is left unfiltered.
        for (plat::db::Table *t : {DataModule1->TestsTable, DataModule1->DotsTable}) {
            if (t->Active())
                FilterByClient(t, QStringLiteral("CODE_CLIENT"), code);
        }
    }
    GridStack->setCurrentWidget(DBGrid2);
    spSkinButton1Click();
}

void TForm9::spSkinButton1Click()
{
    plat::db::Table *tests = DataModule1 ? DataModule1->TestsTable : nullptr;
    // The graph is drawn only when the tests table has a current row: it must be active and not
    // empty, and not past its last row.
    if (tests && tests->Active() && !tests->IsEmpty() && !tests->Eof())
        ShowOnlineGraph();
}

QString TForm9::TestPointValue(int i) const
{
    plat::db::Table *tests = DataModule1 ? DataModule1->TestsTable : nullptr;
    // Point i reads the field named by kTestLayout[i - 1], so point 1 uses entry 0; an
    // out-of-range index, an absent field or a null field gives an empty value.
    if (i < 1 || i > 24 || !tests || !tests->Active() || tests->IsEmpty())
        return QString();
    const plat::db::Field f = tests->FindField(QLatin1String(kTestLayout[size_t(i - 1)]));
    if (!f.isValid() || f.isNull())
        return QString();
    return QString::number(f.asInteger());
}

void TForm9::ShowOnlineGraph()
{
    std::array<QString, 24> values;
    for (int i = 1; i <= 24; ++i)
        values[size_t(i - 1)] = TestPointValue(i);
    const WebRequest request = OnlineGraphRequest(values);
    // The proxy is applied before every load, so changes made in the proxy settings take effect on
    // the next graph.
    ApplyApplicationProxy(CurrentProxySettings());
    browser()->load(request);
    // The address is the graph's data: it shows from its start and scrolls, to read or copy.
    lbLink->setText(request.url.toString());
    // Moving the cursor to position 0 shows the start of a long address rather than its end.
    lbLink->setCursorPosition(0);
}
