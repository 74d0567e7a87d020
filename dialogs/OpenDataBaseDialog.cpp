/*
 * Shows the stored tests in a tool-window tree, grouped as the Sort By box picks: either those
 * outside the trash, or those in it under a "Deleted Items" node. Each fill reads TEST_RESULTS
 * once through ReadRows, and the helper templates turn the rows into TNode groups and test nodes
 * numbered by test key, GroupNode or DeletedItemsNode. m_selectionOrder keeps the selected nodes
 * in the order they were chosen, and it drives the enabled actions, the deleted or restored keys
 * and the compared tests. Actions that change the database refill the tree through
 * RefillKeepingView.
 */
#include "OpenDataBaseDialog.h"

#include "DatabaseFailure.h"
#include "DialogCompareResults.h"
#include "ToolWindowFrame.h"
#include "RecordsHost.h"
#include "platform/core/DateTime.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/Patientdetails.h"
#include "records/PatientInformation.h"
#include "records/TarvexDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

// One listed test as the fills need it.
struct TdlgOpenDataBase::Row {
    // The test's TESTKEY, which becomes the test node's number.
    int Key = -1;
    // The node text: the decoded test ID, the type name and the node's date text.
    QString Text;
    QString Stamp;   // the test's time as "yyyy-mm-dd hh:nn:ss", which sorts in time order
    QString Day;   // "yyyy-mm-dd", for the day grouping only
    // Person, trainer and category keys of the test, -1 when they cannot be read.
    int PKey = -1, TKey = -1, Category = -1;
    QString Unit;   // read for the unit grouping only
};

namespace {

// Group texts for tests whose person, or category, is not among the listed rows.
const char *const kNoPerson = "-----";
const char *const kNoCategory = "None";

// "yyyy-mm-dd hh:nn am/pm"
QString NodeDateText(TDateTime dt)
{
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    // Hours 0 and 12 both show as 12, so hour 0 gives "12:.. am" and hour 13 gives "01:.. pm".
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return FormatC("%04d-%02d-%02d %02d:%02d ", year, month, day, h12, min)
           + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// Appends the node's date text of a stored test time to text and gives the time as
// "yyyy-mm-dd hh:nn:ss". The database's own form is cut up from its bytes, for speed on
// large databases; any other text goes through the date reader.
void AppendTestTime(const TSQLite3Query &q, int column, QString &text, QString &stamp)
{
    // The fast path needs at least 16 bytes, with digits, dashes, a space and a colon at the fixed
    // places of "dddd-dd-dd dd:dd".
    const QByteArrayView stored = q.FieldBytes(column);
    auto digits = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            if (stored[i] < '0' || stored[i] > '9')
                return false;
        return true;
    };
    if (stored.size() >= 16 && digits(0, 4) && stored[4] == '-' && digits(5, 2) && stored[7] == '-' && digits(8, 2)
        && stored[10] == ' ' && digits(11, 2) && stored[13] == ':' && digits(14, 2)) {
        // Example: a stored hour of "14" gives h12 2, written as "02", followed by ":mm" from
        // bytes 13 to 15 and then " pm".
        const int hour = (stored[11] - '0') * 10 + (stored[12] - '0');
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        text += QLatin1StringView(stored.first(10));
        text += QLatin1Char(' ');
        text += QLatin1Char(char('0' + h12 / 10));
        text += QLatin1Char(char('0' + h12 % 10));
        text += QLatin1StringView(stored.sliced(13, 3));
        text += hour < 12 ? QLatin1StringView(" am") : QLatin1StringView(" pm");
        // The stamp keeps at most the first 19 bytes, up to the seconds; a value of 16 to 18 bytes
        // keeps all it has.
        stamp = QString::fromLatin1(stored.first(std::min<qsizetype>(stored.size(), 19)));
        return;
    }
    // Any other form goes through the query's date reader with 0.0 as its default, and the stamp
    // is then formatted from the result.
    const TDateTime time = q.FieldAsDateTime(column, 0.0);
    text += NodeDateText(time);
    stamp = FormatDateTimeISO(time);
}

// "mmm dd, yyyy" of a "yyyy-mm-dd" day.
QString DayGroupText(const QString &day)
{
    // The month is bounded to 1..12 so a malformed one still names a month; e.g. "03" gives "Mar",
    // followed by the day and the year.
    const int month = day.mid(5, 2).toInt();
    return QLocale::c().monthName(qBound(1, month, 12), QLocale::ShortFormat) + QLatin1Char(' ') + day.mid(8, 2)
           + QStringLiteral(", ") + day.left(4);
}

// Tree order of texts: letters regardless of case first, then case.
bool TextLess(const QString &a, const QString &b)
{
    // Compared case-insensitively first; texts that differ only in case then get a fixed order, so
    // sorting gives the same result every time.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// A node holds its one text and its number itself: thousands are made on every fill, and
// the item's own per-role storage costs several allocations each.
class TNode : public QTreeWidgetItem
{
public:
    TNode(const QString &text, int number) : m_text(text), m_number(number) {}
    const QString &Text() const { return m_text; }

    // Column 0's display or edit text and its NumberRole come from the members; every other column
    // and role uses the base item's storage.
    QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return m_text;
        if (column == 0 && role == TdlgOpenDataBase::NumberRole)
            return m_number;
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            m_text = value.toString();
            // The view is told of the new text because the text bypasses the base item's storage.
            emitDataChanged();
        } else if (column == 0 && role == TdlgOpenDataBase::NumberRole) {
            m_number = value.toInt();
        } else {
            QTreeWidgetItem::setData(column, role, value);
        }
    }

private:
    QString m_text;
    int m_number;
};

// Texts that start with a number in the order of that number (unit 777 before 4711), then
// by text; texts without a number after them.
bool NumberTextLess(const QString &a, const QString &b)
{
    // The leading number without its leading zeros; none when the text starts otherwise.
    const auto number = [](const QString &s) -> std::optional<QStringView> {
        // Counts the leading digits, then skips leading zeros: "0777x" gives "777", and "000"
        // gives an empty view.
        qsizetype n = 0;
        while (n < s.size() && s[n] >= QLatin1Char('0') && s[n] <= QLatin1Char('9'))
            ++n;
        if (n == 0)
            return std::nullopt;
        qsizetype zeros = 0;
        while (zeros < n && s[zeros] == QLatin1Char('0'))
            ++zeros;
        return QStringView(s).sliced(zeros, n - zeros);
    };
    const std::optional<QStringView> na = number(a), nb = number(b);
    // A text with a leading number sorts before one without.
    if (na.has_value() != nb.has_value())
        return na.has_value();
    // A shorter digit string is a smaller number, so "777" comes before "4711", and same-length
    // strings compare as text, which matches numeric order. Equal numbers, as in "07a" and "7b",
    // fall back to TextLess on the whole texts.
    if (na && (na->size() != nb->size() || *na != *nb))
        return na->size() != nb->size() ? na->size() < nb->size() : na->compare(*nb) < 0;
    return TextLess(a, b);
}

void SortNodes(QList<QTreeWidgetItem *> &nodes, bool (*less)(const QString &, const QString &) = TextLess)
{
    // Stable, so nodes with equal texts keep their build order. The cast holds because all nodes
    // this file builds come from NewNode.
    std::stable_sort(nodes.begin(), nodes.end(), [less](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return less(static_cast<const TNode *>(a)->Text(), static_cast<const TNode *>(b)->Text());
    });
}

QTreeWidgetItem *NewNode(const QString &text, int number)
{
    return new TNode(text, number);
}

// Display names of the persons by key ("last, first m"); only trainers when asked.
QHash<int, QString> PersonNames(bool trainersOnly)
{
    QHash<int, QString> names;
    // Trainers are the rows whose ISTRAINER equals 1.
    DBase->Query(trainersOnly ? QStringLiteral("SELECT * from USER_INFO where ISTRAINER=?;")
                              : QStringLiteral("SELECT * from USER_INFO;"),
                 trainersOnly ? TSqlParams{1} : TSqlParams{});
    TPatientData person;
    while (!DBase->Eof()) {
        // Each row loads into the same TPatientData, and its display name is stored under its
        // USERKEY; a repeated key keeps the last name.
        person.LoadFromDataBase(-2);
        names.insert(person.USERKEY, person.DisplayName(true));
        DBase->Next();
    }
    DBase->CloseQuery();
    return names;
}

// A group of tests; sortTests puts them in time order, oldest first.
template <class R>
QTreeWidgetItem *MakeGroupNode(const QString &text, QList<const R *> rows, bool sortTests)
{
    // Group nodes carry GroupNode as their number, which marks them as not being a test.
    QTreeWidgetItem *group = NewNode(text, TdlgOpenDataBase::GroupNode);
    if (sortTests)
        std::stable_sort(rows.begin(), rows.end(), [](const R *a, const R *b) {
            // The stamp text sorts in time order; equal stamps fall back to the test text so the
            // order stays fixed.
            return a->Stamp != b->Stamp ? a->Stamp < b->Stamp : TextLess(a->Text, b->Text);
        });
    QList<QTreeWidgetItem *> children;
    children.reserve(rows.size());
    for (const R *r : rows)
        children << NewNode(r->Text, r->Key);
    group->addChildren(children);
    return group;
}

// Groups of tests by the person key of each row; a key that names nobody listed, and -1,
// make the group "-----", so no test is ever hidden.
template <class R, class KeyOf>
QList<QTreeWidgetItem *> PersonGroups(const QList<const R *> &rows, const QHash<int, QString> &names, KeyOf keyOf)
{
    QMap<int, QList<const R *>> byKey;
    for (const R *r : rows) {
        const int key = keyOf(*r);
        // Rows whose key is missing from names go under -1. In the trainer grouping, for instance,
        // a test whose T_KEY names no trainer lands in "-----" instead of being dropped.
        byKey[names.contains(key) ? key : -1] << r;
    }
    QList<QTreeWidgetItem *> groups;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        groups << MakeGroupNode(names.value(it.key(), QString::fromLatin1(kNoPerson)), it.value(), true);
    SortNodes(groups);
    return groups;
}

// Groups of tests by a text of each row, in the order of that text; sortTests sorts each
// group's tests by their own text.
template <class R, class Text>
QList<QTreeWidgetItem *> TextGroups(const QList<R> &rows, QString R::*key, Text groupText, bool sortTests)
{
    // Hashed, then put in order once: an ordered map compares texts on every row.
    QHash<QString, QList<const R *>> byText;
    for (const R &r : rows)
        byText[r.*key] << &r;
    QStringList texts = byText.keys();
    // Plain QString order, which for "yyyy-mm-dd" days is time order, as FillByDate relies on.
    std::sort(texts.begin(), texts.end());
    QList<QTreeWidgetItem *> groups;
    groups.reserve(texts.size());
    for (const QString &text : texts)
        groups << MakeGroupNode(groupText(text), byText.value(text), sortTests);
    return groups;
}

// Points into rows, so rows must outlive the nodes being built; each fill keeps its rows until
// after AddTopNodes.
template <class R>
QList<const R *> Pointers(const QList<R> &rows)
{
    QList<const R *> out;
    out.reserve(rows.size());
    for (const R &r : rows)
        out << &r;
    return out;
}

} // namespace

// Built as a tool window.
TdlgOpenDataBase::TdlgOpenDataBase(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    const TToolWindowFrame frame = MakeToolWindowFrame(this, QStringLiteral("Browse Records"));
    QVBoxLayout *layout = frame.Layout;
    QMenuBar *menuBar = frame.MenuBar;
    ToolBar = frame.ToolBar;
    ToolBar->setIconSize(QSize(32, 32));
    auto *sortRow = new QHBoxLayout;
    sortRow->setContentsMargins(8, 2, 8, 2);
    sortRow->addWidget(new QLabel(QStringLiteral("Sort By:"), this));
    eSortBy = new QComboBox(this);
    eSortBy->addItems({QStringLiteral("None"), QStringLiteral("Customer"), QStringLiteral("Trainer"),
                       QStringLiteral("Date"), QStringLiteral("Unit"), QStringLiteral("Category")});
    // The item order here matches the switch in actnUpdateSortExecute, and Customer is the
    // starting grouping.
    eSortBy->setCurrentIndex(1);
    sortRow->addWidget(eSortBy);
    sortRow->addStretch(1);
    layout->addLayout(sortRow);
    tvDBase = new QTreeWidget(this);
    tvDBase->setHeaderHidden(true);
    tvDBase->setRootIsDecorated(false);
    tvDBase->setItemsExpandable(true);
    tvDBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Extended selection lets several tests be chosen for deletion, restoring or comparison.
    tvDBase->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvDBase->setContextMenuPolicy(Qt::CustomContextMenu);
    tvDBase->setExpandsOnDoubleClick(true);
    // One line per node: the view need not measure thousands of nodes.
    tvDBase->setUniformRowHeights(true);
    // The filter turns Delete and Enter in the tree into the Delete and Open actions.
    tvDBase->installEventFilter(this);
    layout->addWidget(tvDBase, 1);

    // Builds an action with a standard style icon and its caption, uses one hint as both tool tip
    // and status tip, and connects its handler.
    auto make = [this](const char *caption, const char *hint, QStyle::StandardPixmap icon,
                       void (TdlgOpenDataBase::*handler)()) {
        auto *a = new QAction(style()->standardIcon(icon), QString::fromLatin1(caption), this);
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    actnOpenTest = make("Open Test", "Open Selected", QStyle::SP_DialogOpenButton, &TdlgOpenDataBase::actnOpenTestExecute);
    actnImportTests = make("Import", "Import Test To Database", QStyle::SP_ArrowDown,
                           &TdlgOpenDataBase::actnImportTestsExecute);
    actnExportTests = make("Export", "Export Test From Database", QStyle::SP_ArrowUp,
                           &TdlgOpenDataBase::actnExportTestsExecute);
    actnDelete = make("Delete Test", "Delete Selected", QStyle::SP_DialogCancelButton, &TdlgOpenDataBase::actnDeleteExecute);
    actnRestoreItem = make("Restore Test", "Restore Selected Item", QStyle::SP_ArrowBack,
                           &TdlgOpenDataBase::actnRestoreItemExecute);
    actnShowTrash = make("View Deleted Items", "View Deleted Items", QStyle::SP_TrashIcon,
                         &TdlgOpenDataBase::actnShowTrashExecute);
    actnShowTrash->setCheckable(true);
    actnEmptyTrash = make("Empty Deleted Items", "Empty Deleted Items", QStyle::SP_DialogResetButton,
                          &TdlgOpenDataBase::actnEmptyTrashExecute);
    actnCompareTests = make("Compare Tests", "Compare Selected", QStyle::SP_FileDialogContentsView,
                            &TdlgOpenDataBase::actnCompareTestsExecute);
    actnClose = make("Close", "Close", QStyle::SP_DialogCloseButton, &TdlgOpenDataBase::actnCloseExecute);
    actnUpdateSort = new QAction(this);
    connect(actnUpdateSort, &QAction::triggered, this, &TdlgOpenDataBase::actnUpdateSortExecute);
    actnUpdateButtonsBySelection = new QAction(this);
    connect(actnUpdateButtonsBySelection, &QAction::triggered, this,
            &TdlgOpenDataBase::actnUpdateButtonsBySelectionExecute);
    // The checkable action toggles itself before its handler runs; the handler sets it.
    actnShowTrash->setData(0);

    ToolBar->addAction(actnOpenTest);
    ToolBar->addSeparator();
    ToolBar->addActions({actnImportTests, actnExportTests});
    ToolBar->addSeparator();
    ToolBar->addActions({actnDelete, actnRestoreItem});
    ToolBar->addSeparator();
    ToolBar->addActions({actnShowTrash, actnEmptyTrash});
    ToolBar->addSeparator();
    ToolBar->addAction(actnCompareTests);

    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    file->addActions({actnOpenTest, actnImportTests, actnExportTests});
    file->addSeparator();
    file->addAction(actnClose);
    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actnDelete, actnRestoreItem, actnShowTrash, actnEmptyTrash});
    popRecordMenu = new QMenu(this);
    popRecordMenu->addActions({actnOpenTest, actnExportTests, actnDelete, actnRestoreItem});

    // The context menu opens at the click point, mapped from the viewport to screen coordinates.
    connect(tvDBase, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popRecordMenu->popup(tvDBase->viewport()->mapToGlobal(pos)); });
    connect(tvDBase, &QTreeWidget::itemSelectionChanged, this, &TdlgOpenDataBase::tvDBaseChange);
    connect(tvDBase, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { tvDBaseDblClick(item); });
    // Every change of the Sort By choice rebuilds the tree.
    connect(eSortBy, &QComboBox::currentIndexChanged, this, [this](int) { actnUpdateSortExecute(); });
    resize(494, 476);
}

TRecordsHost *TdlgOpenDataBase::Host()
{
    return TDialogOwner::Of(this).Host<TRecordsHost>();
}

int TdlgOpenDataBase::NodeNumber(const QTreeWidgetItem *item)
{
    // Reads the number a node was made with; a null item gives DeletedItemsNode, the trash root's
    // number.
    return item ? item->data(0, NumberRole).toInt() : DeletedItemsNode;
}

bool TdlgOpenDataBase::Execute()
{
    // Cleared so that only a double click during this run sets it; the trash view is off at every
    // start.
    SelectedTestKey = -1;
    ShowDeleted = false;
    actnUpdateSortExecute();
    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;
    // A double click has already chosen its test.
    if (SelectedTestKey < 0) {
        QTreeWidgetItem *node = SelectedNode();
        if (!node)
            return false;
        SelectedTestKey = NodeNumber(node);
    }
    // Only a test can be opened; a group's number is no test.
    return SelectedTestKey >= 0;
}

bool TdlgOpenDataBase::HasDeletedTests()
{
    DBase->Query(QStringLiteral("SELECT TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, TRASHED from TEST_RESULTS "
                                "where TRASHED=? LIMIT 1;"),
                 {1});
    // A row whose TESTKEY reads as -1 does not count.
    const bool has = !DBase->Eof() && DBase->FieldAsInteger(QStringLiteral("TESTKEY"), -1) != -1;
    DBase->CloseQuery();
    return has;
}

QList<TdlgOpenDataBase::Row> TdlgOpenDataBase::ReadRows(RowParts parts)
{
    QList<Row> rows;
    // The list view's scan also tells whether any test is in the trash (the last column), so
    // a large database is read once.
    if (ShowDeleted)
        DBase->Query(QStringLiteral("SELECT TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, P_KEY, T_KEY, T_CATEGORY "
                                    "from TEST_RESULTS where TRASHED=? ORDER BY TESTKEY;"),
                     {1});
    else
        DBase->Query(QStringLiteral("SELECT TESTKEY, TESTIDKEY, TESTTIME, TESTTYPE, UNIT_SN, P_KEY, T_KEY, T_CATEGORY, "
                                    "TRASHED=? from TEST_RESULTS where TRASHED=? or TRASHED=? ORDER BY TESTKEY;"),
                     {1, 0, 1});
    // In the trash view this scan learns nothing, so the value stays empty; the list view starts
    // from false and becomes true on the first trashed row.
    m_deletedSeen = ShowDeleted ? std::optional<bool>() : std::optional<bool>(false);
    // Column 8 is the computed TRASHED=? flag, which only the list view's query has.
    const int cTrashed = ShowDeleted ? -1 : 8;
    const TSQLite3Query &q = DBase->Cursor();
    const int cKey = q.FieldIndex(QStringLiteral("TESTKEY")), cId = q.FieldIndex(QStringLiteral("TESTIDKEY"));
    const int cTime = q.FieldIndex(QStringLiteral("TESTTIME")), cType = q.FieldIndex(QStringLiteral("TESTTYPE"));
    const int cUnit = q.FieldIndex(QStringLiteral("UNIT_SN")), cP = q.FieldIndex(QStringLiteral("P_KEY"));
    const int cT = q.FieldIndex(QStringLiteral("T_KEY")), cCat = q.FieldIndex(QStringLiteral("T_CATEGORY"));
    // Names for types 0 to 6 are made once per fill rather than per row; any other type is named
    // row by row.
    QString typeNames[7];
    for (int t = 0; t < 7; ++t)
        typeNames[t] = TestTypeName(t);
    while (!DBase->Eof()) {
        // In the list view a trashed row only records that the trash is not empty, and it gets no
        // Row.
        if (cTrashed >= 0 && q.FieldAsInteger(cTrashed, 0) != 0) {
            if (q.FieldAsInteger(cKey, -1) != -1)
                m_deletedSeen = true;
            DBase->Next();
            continue;
        }
        Row &r = rows.emplace_back();
        r.Key = q.FieldAsInteger(cKey, -1);
        const int type = q.FieldAsInteger(cType, -1);
        const QString otherName = type >= 0 && type < 7 ? QString() : TestTypeName(type);
        const QString &typeName = type >= 0 && type < 7 ? typeNames[type] : otherName;
        const QByteArrayView id = q.FieldBytes(cId);
        // Reserved once so the text does not grow repeatedly as its parts are appended.
        r.Text.reserve(id.size() + typeName.size() + 22);
        AppendDecodedText(r.Text, id);
        r.Text += QLatin1Char(' ');
        r.Text += typeName;
        r.Text += QLatin1Char(' ');
        AppendTestTime(q, cTime, r.Text, r.Stamp);
        // Day and Unit are filled only for the groupings that read them.
        if (parts == RowParts::WithDay)
            r.Day = r.Stamp.left(10);
        r.PKey = q.FieldAsInteger(cP, -1);
        r.TKey = q.FieldAsInteger(cT, -1);
        r.Category = q.FieldAsInteger(cCat, -1);
        if (parts == RowParts::WithUnit)
            r.Unit = q.FieldAsString(cUnit, QString()).trimmed();
        DBase->Next();
    }
    DBase->CloseQuery();
    return rows;
}

QTreeWidgetItem *TdlgOpenDataBase::Root()
{
    // In the trash view, top-level nodes go under "Deleted Items"; otherwise they go directly into
    // the tree.
    return ShowDeleted ? m_deletedRoot : tvDBase->invisibleRootItem();
}

void TdlgOpenDataBase::AddTopNodes(const QList<QTreeWidgetItem *> &nodes)
{
    Root()->addChildren(nodes);
}

void TdlgOpenDataBase::FillUnsorted()
{
    // One top-level node per test, in the TESTKEY order of ReadRows.
    const QList<Row> rows = ReadRows(RowParts::Keys);
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(rows.size());
    for (const Row &r : rows)
        nodes << NewNode(r.Text, r.Key);
    AddTopNodes(nodes);
}

void TdlgOpenDataBase::FillByCustomer()
{
    const QList<Row> rows = ReadRows(RowParts::Keys);
    // Customer groups by P_KEY, named from every stored person.
    AddTopNodes(PersonGroups(Pointers(rows), PersonNames(false), [](const Row &r) { return r.PKey; }));
}

void TdlgOpenDataBase::FillByTrainer()
{
    const QList<Row> rows = ReadRows(RowParts::Keys);
    // Trainer groups by T_KEY; only trainers are named, so any other key falls under "-----".
    AddTopNodes(PersonGroups(Pointers(rows), PersonNames(true), [](const Row &r) { return r.TKey; }));
}

void TdlgOpenDataBase::FillByDate()
{
    // Newest day first, its tests in key order.
    const QList<Row> rows = ReadRows(RowParts::WithDay);
    // TextGroups gives the days ascending; without sortTests, the tests keep the order ReadRows
    // read them in.
    QList<QTreeWidgetItem *> groups = TextGroups(rows, &Row::Day, DayGroupText, false);
    std::reverse(groups.begin(), groups.end());
    AddTopNodes(groups);
}

void TdlgOpenDataBase::FillByUnit()
{
    const QList<Row> rows = ReadRows(RowParts::WithUnit);
    // Groups first come out in plain text order, then NumberTextLess re-sorts them so numbered
    // units go by number; each unit's tests are in time order, oldest first.
    QList<QTreeWidgetItem *> groups = TextGroups(rows, &Row::Unit, [](const QString &unit) { return unit; }, true);
    SortNodes(groups, NumberTextLess);
    AddTopNodes(groups);
}

void TdlgOpenDataBase::FillByCategory()
{
    const QList<Row> rows = ReadRows(RowParts::Keys);
    QHash<int, QString> categories;
    DBase->Query(QStringLiteral("SELECT FID, VAL from CATEGORY_VALUES;"));
    while (!DBase->Eof()) {
        // A VAL that cannot be read names the group "None", and a repeated FID keeps the last VAL.
        categories.insert(DBase->FieldAsInteger(QStringLiteral("FID"), -1),
                          DBase->FieldAsString(QStringLiteral("VAL"), QString::fromLatin1(kNoCategory)));
        DBase->Next();
    }
    DBase->CloseQuery();
    const QHash<int, QString> names = PersonNames(false);
    // A category that names no stored row goes with the tests without one, under "None".
    QMap<int, QList<const Row *>> byCategory;
    for (const Row &r : rows)
        byCategory[categories.contains(r.Category) ? r.Category : -1] << &r;
    QList<QTreeWidgetItem *> groups;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        QTreeWidgetItem *group = NewNode(categories.value(it.key(), QString::fromLatin1(kNoCategory)), GroupNode);
        // Each category group holds customer groups, all named from the same person list.
        group->addChildren(PersonGroups(it.value(), names, [](const Row &r) { return r.PKey; }));
        groups << group;
    }
    SortNodes(groups);
    AddTopNodes(groups);
}

void TdlgOpenDataBase::actnUpdateSortExecute()
{
    // The trash view asks first; the list view learns it from the scan that fills it.
    if (ShowDeleted && !HasDeletedTests())
        ShowDeleted = false;
    // Taken before the fill. The list view's fill sets m_deletedSeen, and the trash view's fill
    // leaves it empty.
    const bool trashView = ShowDeleted;
    m_deletedSeen.reset();

    // Painting is off and the tree's signals are blocked, so clearing and refilling thousands of
    // nodes neither repaints nor fires a selection change per node.
    tvDBase->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(tvDBase);
        // The stored selection points into nodes that clear deletes, so it is emptied along with
        // them.
        m_selectionOrder.clear();
        tvDBase->clear();
        m_deletedRoot = nullptr;
        if (ShowDeleted) {
            m_deletedRoot = NewNode(QStringLiteral("Deleted Items"), DeletedItemsNode);
            tvDBase->addTopLevelItem(m_deletedRoot);
        }
        switch (eSortBy->currentIndex()) {
        case 0: FillUnsorted(); break;
        case 1: FillByCustomer(); break;
        case 2: FillByTrainer(); break;
        case 3: FillByDate(); break;
        case 4: FillByUnit(); break;
        case 5: FillByCategory(); break;
        // Any other index leaves the tree empty.
        default: break;
        }
        if (m_deletedRoot)
            tvDBase->expandItem(m_deletedRoot);
        // The trash root and two levels below it are opened, so grouped deleted tests show at
        // once; in the category grouping, for example, both category and customer groups open.
        if (m_deletedRoot)
            for (int i = 0; i < m_deletedRoot->childCount(); ++i) {
                QTreeWidgetItem *child = m_deletedRoot->child(i);
                tvDBase->expandItem(child);
                for (int j = 0; j < child->childCount(); ++j)
                    tvDBase->expandItem(child->child(j));
            }
    }
    tvDBase->setUpdatesEnabled(true);
    // The trash view has deleted tests, as checked above. Otherwise the fill's scan answers, and
    // the database is asked again only when the scan gave no answer.
    const bool hasDeleted = trashView || (m_deletedSeen ? *m_deletedSeen : HasDeletedTests());
    // Data 1 means deleted tests exist, and the icon changes along with it.
    actnShowTrash->setData(hasDeleted ? 1 : 0);
    actnShowTrash->setIcon(style()->standardIcon(hasDeleted ? QStyle::SP_DialogDiscardButton : QStyle::SP_TrashIcon));
    actnShowTrash->setEnabled(true);
    actnEmptyTrash->setEnabled(hasDeleted);
    actnShowTrash->setChecked(ShowDeleted);
    // Needed because the blocked signals skipped tvDBaseChange during the fill.
    actnUpdateButtonsBySelectionExecute();
}

namespace {
// A group's place in the tree: its text and those of the groups above it.
QString GroupPath(const QTreeWidgetItem *item)
{
    // Texts are joined by newlines from the top down. Nodes are rebuilt on every refill, so the
    // path is what identifies a group across one.
    QString path = item->text(0);
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        path = up->text(0) + QLatin1Char('\n') + path;
    return path;
}
} // namespace

void TdlgOpenDataBase::RefillKeepingView()
{
    // Only groups, meaning nodes with children, are recorded, so a group left empty after the
    // refill is not reopened.
    QSet<QString> open;
    for (QTreeWidgetItemIterator it(tvDBase); *it; ++it)
        if ((*it)->childCount() > 0 && (*it)->isExpanded())
            open.insert(GroupPath(*it));
    // The scroll position is taken before the refill resets it.
    const int scrolled = tvDBase->verticalScrollBar()->value();
    actnUpdateSortExecute();
    tvDBase->setUpdatesEnabled(false);
    for (QTreeWidgetItemIterator it(tvDBase); *it; ++it)
        if ((*it)->childCount() > 0 && !(*it)->isExpanded() && open.contains(GroupPath(*it)))
            (*it)->setExpanded(true);
    tvDBase->setUpdatesEnabled(true);
    // The scroll range follows the open groups only once the rows are laid out.
    tvDBase->doItemsLayout();
    tvDBase->verticalScrollBar()->setValue(scrolled);
}

bool TdlgOpenDataBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvDBase && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Delete triggers actnDelete and Return or Enter triggers actnOpenTest, each only when the
        // action is enabled.
        QAction *action = key == Qt::Key_Delete                           ? actnDelete
                          : key == Qt::Key_Return || key == Qt::Key_Enter ? actnOpenTest
                                                                          : nullptr;
        if (action) {
            if (action->isEnabled())
                action->trigger();
            // These keys are consumed even when their action is disabled, so the tree gets
            // neither.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgOpenDataBase::TrackSelection()
{
    const QList<QTreeWidgetItem *> selected = tvDBase->selectedItems();
    // Keeps the order in which nodes were selected: nodes no longer selected drop out and newly
    // selected ones are appended, so the last one is the most recent.
    m_selectionOrder.erase(std::remove_if(m_selectionOrder.begin(), m_selectionOrder.end(),
                                          [&](QTreeWidgetItem *i) { return !selected.contains(i); }),
                           m_selectionOrder.end());
    for (QTreeWidgetItem *i : selected)
        if (!m_selectionOrder.contains(i))
            m_selectionOrder << i;
}

QTreeWidgetItem *TdlgOpenDataBase::SelectedNode() const
{
    QTreeWidgetItem *current = tvDBase->currentItem();
    // The current item wins when it is selected; otherwise the most recently selected node is
    // used.
    if (current && current->isSelected())
        return current;
    return m_selectionOrder.isEmpty() ? nullptr : m_selectionOrder.last();
}

void TdlgOpenDataBase::tvDBaseChange()
{
    TrackSelection();
    actnUpdateButtonsBySelectionExecute();
}

void TdlgOpenDataBase::actnUpdateButtonsBySelectionExecute()
{
    QTreeWidgetItem *node = SelectedNode();
    const int k = NodeNumber(node);
    // Restore needs a test in the trash view, and Open and Export need a test outside it; Delete
    // also accepts nodes from GroupNode up.
    actnRestoreItem->setEnabled(node && k >= 0 && ShowDeleted);
    actnOpenTest->setEnabled(node && k >= 0 && !ShowDeleted);
    actnExportTests->setEnabled(node && k >= 0 && !ShowDeleted);
    actnDelete->setEnabled(node && k >= GroupNode);
    int comparable = 0;
    // Comparing needs two tests other than RMR among the selection. Each selected test is loaded
    // from the database until the second such test is found.
    if (node && m_selectionOrder.size() > 1) {
        auto test = std::make_unique<TPatientInformation>();
        for (QTreeWidgetItem *item : m_selectionOrder) {
            const int key = NodeNumber(item);
            if (key < 0)
                continue;
            test->Clear();
            test->LoadFromDataBase(key);
            if (test->TestRecord.Test_Type != ttRMR && ++comparable == 2)
                break;
        }
    }
    actnCompareTests->setEnabled(comparable == 2);
    actnImportTests->setEnabled(!ShowDeleted);
}

void TdlgOpenDataBase::tvDBaseDblClick(QTreeWidgetItem *item)
{
    const int k = NodeNumber(item);
    // Double-clicking a group only expands or collapses it.
    if (!item || k < 0)
        return;
    SelectedTestKey = k;
    accept();
}

void TdlgOpenDataBase::actnOpenTestExecute()
{
    // In the trash view, the open request is ignored.
    if (!ShowDeleted)
        accept();
}

void TdlgOpenDataBase::actnImportTestsExecute()
{
    if (TRecordsHost *host = Host())
        host->ImportTestFiles();
    // The tree is refilled even without a host, keeping open groups and the scroll position.
    RefillKeepingView();
}

void TdlgOpenDataBase::actnExportTestsExecute()
{
    // Only the selected node's test is exported, even when several are selected.
    TRecordsHost *host = Host();
    QTreeWidgetItem *node = SelectedNode();
    if (!host || !node || NodeNumber(node) < 0)
        return;
    auto test = std::make_unique<TPatientInformation>();
    test->LoadFromDataBase(NodeNumber(node));
    host->ExportTestFile(*test);
}

QList<int> TdlgOpenDataBase::SelectedTestKeys() const
{
    QList<int> keys;
    const auto add = [&keys](const QTreeWidgetItem *node) {
        // Each key is added once, in selection order.
        if (const int key = NodeNumber(node); key >= 0 && !keys.contains(key))
            keys << key;
    };
    for (const QTreeWidgetItem *node : m_selectionOrder) {
        if (NodeNumber(node) != GroupNode) {
            add(node);
            continue;
        }
        // A group stands for its own tests; the customers under a category hold their own.
        for (int i = 0; i < node->childCount(); ++i)
            add(node->child(i));
    }
    return keys;
}

void TdlgOpenDataBase::actnDeleteExecute()
{
    QTreeWidgetItem *node = SelectedNode();
    const int k = NodeNumber(node);
    // With no selection, or a node numbered below GroupNode, nothing is deleted.
    if (!node || k < GroupNode)
        return;
    const QList<int> keys = SelectedTestKeys();
    QString question;
    // With several nodes selected, the question counts the distinct tests.
    if (m_selectionOrder.size() > 1) {
        if (keys.isEmpty())
            return;
        question = FormatC(ShowDeleted ? "Permanently delete the %d selected tests?" : "Delete the %d selected tests?",
                           int(keys.size()));
    } else if (k == GroupNode) {
        question = QStringLiteral("Delete all tests for '") + node->text(0) + QStringLiteral("'?");
    } else {
        // The trash view lists only tests in the trash, the other views only tests outside it.
        question = ShowDeleted ? QStringLiteral("Permanently delete this test?") : QStringLiteral("Delete this test?");
    }
    // Any answer other than OK cancels.
    if (Prompter().Ask(this, PromptKind::Warning, QString(), question, PromptOk | PromptCancel) != PromptOk)
        return;
    // A test in the trash goes for good; any other goes to the trash.
    ChangeTests(keys, "deleted", [](TPatientInformation &t) {
        return t.TRASHED ? t.DeleteFromDataBase(t.TESTKEY) : t.SetTrashed(true);
    });
}

void TdlgOpenDataBase::actnRestoreItemExecute()
{
    QTreeWidgetItem *node = SelectedNode();
    if (!node || NodeNumber(node) < 0)
        return;
    ChangeTests(SelectedTestKeys(), "restored", [](TPatientInformation &t) { return t.SetTrashed(false); });
}

void TdlgOpenDataBase::ChangeTests(const QList<int> &keys, const char *done,
                                   const std::function<bool(TPatientInformation &)> &change)
{
    auto test = std::make_unique<TPatientInformation>();
    // Failures are counted rather than stopping the loop, so every key is tried.
    int failed = 0;
    for (const int key : keys) {
        test->Clear();
        test->LoadFromDataBase(key);
        // A test gone meanwhile has nothing left to change.
        if (test->TESTKEY >= 0 && !change(*test))
            ++failed;
    }
    // Refilled before any message, so the tree already shows whatever did change.
    RefillKeepingView();
    // The message covers one test, or it gives how many of all the keys failed.
    if (failed > 0)
        ShowDatabaseFailure(this, keys.size() == 1
                                      ? FormatC("The test could not be %s.", done)
                                      : FormatC("%d of the %d tests could not be %s.", failed, int(keys.size()), done));
}

void TdlgOpenDataBase::actnShowTrashExecute()
{
    // The action has already toggled itself, and ShowDeleted is flipped to match it.
    ShowDeleted = !ShowDeleted;
    if (HasDeletedTests()) {
        actnUpdateSortExecute();
    } else {
        ShowDeleted = false;
        actnShowTrash->setChecked(false);
    }
}

void TdlgOpenDataBase::actnEmptyTrashExecute()
{
    if (Prompter().Ask(this, PromptKind::Warning, QString(), QStringLiteral("Permanently delete all deleted items?"),
                       PromptOk | PromptCancel)
        != PromptOk)
        return;
    // A temporary test object runs EmptyTrash, and the tree is refilled whether or not it
    // succeeded.
    const bool done = std::make_unique<TPatientInformation>()->EmptyTrash();
    RefillKeepingView();
    if (!done)
        ShowDatabaseFailure(this, QStringLiteral("The deleted tests could not be removed; they are still in Deleted Items."));
}

void TdlgOpenDataBase::actnCompareTestsExecute()
{
    // With fewer than two selected nodes there is nothing to compare.
    if (m_selectionOrder.size() < 2)
        return;
    // Room for kMaxTests loaded tests, which are passed with their count to the compare dialog.
    auto tests = std::make_unique<TPatientInformation[]>(TdlgCompareTests::kMaxTests);
    int count = 0;
    for (QTreeWidgetItem *item : m_selectionOrder) {
        const int key = NodeNumber(item);
        if (key < 0)
            continue;
        TPatientInformation &slot = tests[count];
        slot.Clear();
        slot.LoadFromDataBase(key);
        // An RMR test takes no slot: the next test overwrites it.
        if (slot.TestRecord.Test_Type != ttRMR && ++count == TdlgCompareTests::kMaxTests)
            break;
    }
    // Only the first count entries hold tests to compare.
    TDialogOwner::Of(this).Dialog<TdlgCompareTests>().Execute(count, tests.get());
}

void TdlgOpenDataBase::actnCloseExecute()
{
    reject();
}
