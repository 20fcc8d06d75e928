#pragma once
// The print options of the print page and the stencil queue: which report blocks a report
// holds. Plain values, no widgets: the print page, the stencil editor and the report
// composer all work through these functions.
//
// Each of the thirteen options stands in a stencil queue as its report block, a text made
// from the captions of the current language ("Name", "Histogram", "needle point(test)" ...).
// Blocks and queue entries are compared exactly (case-sensitive).
//
// The stencil queue text (STENCIL.QUEUE): each entry followed by "#", then a final "&":
// ["Name", "Histogram"] is "Name#Histogram#&", the empty list "&". Reading: where an entry
// begins, "&" ends the list; otherwise the entry runs up to the next "#"; an "&" inside an
// entry belongs to it; the end of the text ends the list too (only entries closed by "#"
// count). An entry therefore can hold no "#" and cannot begin with "&".

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

namespace reports {

// The options in page order: client data, examination graphs, recommendations.
enum PrintOption : int {
    poName,
    poBirthday,
    poRegistrationDate,
    poTestDate,
    poCircleDiagram,
    poHistogram,
    poPointDiagram,
    poGeneralGraphics,
    poZoneTreatment,
    poColorTreatment,
    poNeedlesByTest,
    poColorByInquiry,
    poNeedlesByInquiry,
    kPrintOptionCount
};

using PrintTicks = std::array<bool, kPrintOptionCount>;
using PrintBlocks = std::array<QString, kPrintOptionCount>;

// The texts the blocks are made of, as the current language gives them.
struct PrintCaptions {
    QString name = QStringLiteral("Name");
    QString birthday = QStringLiteral("Birthday");
    QString registrationDate = QStringLiteral("Registration date");
    QString testDate = QStringLiteral("Test date");
    QString circleHist = QStringLiteral("Circle diagram");
    QString hist = QStringLiteral("Histogram");
    QString pointHist = QStringLiteral("Point diagram");
    QString generalGraphics = QStringLiteral("General graphics");
    QString zoneTreatment = QStringLiteral("Zone treatment");
    QString colorTreatment = QStringLiteral("Color treatment");
    QString testNeedle = QStringLiteral("needle point");     // the needle tab's caption
    QString inquirerColor = QStringLiteral("color point");   // the colour-point tab's caption
    QString inquirerNeedle = QStringLiteral("needle point"); // the needle tab's caption
    QString test = QStringLiteral("test");
    QString inquirer = QStringLiteral("inquirer");
};

// The report block of every option: group 1 the captions, group 2 the four chart texts,
// group 3 caption + "(" + "test" or "inquirer" + ")" (no blank before the parenthesis).
PrintBlocks BlocksOf(const PrintCaptions &captions);

// Whether an option belongs to the client data (its entries follow each other in a
// stencil report without a line between them).
inline bool IsClientDataOption(int option) { return option >= poName && option <= poTestDate; }

// The queue of the ticked options, in option order.
QStringList PrintItemsToQueue(const PrintTicks &ticks, const PrintBlocks &blocks);
// Every option ticked exactly when its block is an entry of the queue.
PrintTicks QueueToPrintItems(const QStringList &queue, const PrintBlocks &blocks);
// The queue follows the ticks: for every option in order, a ticked block missing from the
// queue is appended, the first entry equal to an unticked block is removed; entries that
// belong to no option stay where they are.
void MergePrintItemsIntoQueue(QStringList &queue, const PrintTicks &ticks, const PrintBlocks &blocks);
// The first option whose block equals the entry; -1 when none does.
int OptionOfEntry(const QString &entry, const PrintBlocks &blocks);

// ---- the stencil queue text ----------------------------------------------------------------
QString WriteStencilQueue(const QStringList &entries);
QStringList ReadStencilQueue(QStringView text);
// Whether the queue text can hold the entry as one entry: no "#", no leading "&".
bool QueueCanHold(const QString &entry);
// The entries the queue text cannot hold (empty when all can).
QStringList EntriesQueueCannotHold(const QStringList &entries);

// The widths of the STENCIL columns.
inline constexpr int kStencilNameLength = 30;
inline constexpr int kStencilQueueLength = 500;

} // namespace reports
