/*
 * Edits one person's record: Execute copies Customer into the form, runs it and, on OK, copies the
 * entries back, while StoreCustomer writes Customer to the database in one transaction. Height and
 * weights each have an imperial and a metric field; both are filled, but only the chosen unit's
 * set is shown and read back, and the unit box converts between the two. The goal weight follows
 * the weight until the user edits it, tracked by m_followWeight, with m_guard marking changes the
 * dialog makes itself.
 */
#include "NewCustomerDialog.h"

#include "CategoryDialog.h"
#include "platform/ui/DialogOwner.h"
#include "platform/ui/EnglishUnitsSpinEdit.h"
#include "platform/ui/KeyedListDelegate.h"
#include "platform/ui/Prompts.h"
#include "records/GeneralFunctions.h"
#include "records/TarvexDataModule.h"
#include "widgets/BodyValueFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// QComboBox::addItem stores its data under Qt::UserRole, so this role reads back the number each
// category item was added with.
constexpr int kItemNumberRole = Qt::UserRole;
// Compilation fails unless the separator item's number equals kSeparatorItemKey, so the two cannot
// drift apart.
static_assert(int(ciSeparator) == kSeparatorItemKey);

// Splits the stored date into year, month and day and builds the QDate from them; the time of day
// is dropped.
QDate DateFromTDateTime(TDateTime dt)
{
    int year, month, day;
    DecodeDate(dt, year, month, day);
    return QDate(year, month, day);
}

} // namespace

TNewCustDlg::TNewCustDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Customer Information"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    layout->addLayout(grid);
    int row = 0;
    // Puts a caption in column 0 and the field in column 1 of the next grid row; when label is
    // given, it receives the caption so the unit switch can hide the caption along with its field.
    auto addRow = [&](const QString &caption, QWidget *field, QLabel **label = nullptr) {
        auto *l = new QLabel(caption, this);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        if (label)
            *label = l;
        ++row;
    };

    eCustId = new QLineEdit(this);
    eCustId->setReadOnly(true);
    eCustId->setFocusPolicy(Qt::NoFocus);
    // The read-only ID gets the window colour as its background so it does not look editable.
    QPalette grey = eCustId->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    eCustId->setPalette(grey);
    addRow(QStringLiteral("ID:"), eCustId);

    ePatFirstName = new QLineEdit(this);
    addRow(QStringLiteral("First Name:"), ePatFirstName);
    ePatMiddleInitial = new QLineEdit(this);
    ePatMiddleInitial->setMaxLength(1);
    addRow(QStringLiteral("MI:"), ePatMiddleInitial);
    ePatLastName = new QLineEdit(this);
    addRow(QStringLiteral("Last Name:"), ePatLastName);

    eBirthday = new QDateEdit(this);
    eBirthday->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    eBirthday->setCalendarPopup(true);
    addRow(QStringLiteral("Birthday: (mm/dd/yyyy)"), eBirthday);

    // The value is in whole inches, which Divisor 12 splits into feet and inches; it ranges from
    // 36 to 90 inches.
    eHeightIn = new TJvEnglishUnitsSpinEdit(this);
    eHeightIn->Divisor = 12;
    eHeightIn->Unit1 = QStringLiteral("' ");
    eHeightIn->Unit2 = QStringLiteral("\"");
    eHeightIn->DisplayFormatU2 = QStringLiteral("00");
    eHeightIn->MinValue = 36;
    eHeightIn->MaxValue = 90;
    addRow(QStringLiteral("Height (ft in):"), eHeightIn, &lblHeightIn);
    eHeightCm = new QSpinBox(this);
    eHeightCm->setRange(90, 230);
    addRow(QStringLiteral("Height (cm):"), eHeightCm, &lblHeightCm);

    eWeightLbs = new QSpinBox(this);
    eGoalWeightLbs = new QSpinBox(this);
    // Pound fields take whole pounds from 9 to 4000. The kilogram fields below hold one decimal,
    // stepping by 0.5, because weights are stored in tenths of a kilogram.
    for (QSpinBox *s : {eWeightLbs, eGoalWeightLbs})
        s->setRange(9, 4000);
    eWeightKg = new QDoubleSpinBox(this);
    eGoalWeightKg = new QDoubleSpinBox(this);
    for (QDoubleSpinBox *s : {eWeightKg, eGoalWeightKg}) {
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setRange(4.5, 1814.5);
    }
    addRow(QStringLiteral("Weight (lbs):"), eWeightLbs, &lblWeightLbs);
    addRow(QStringLiteral("Weight (kg):"), eWeightKg, &lblWeightKg);
    addRow(QStringLiteral("Goal Wt (lbs):"), eGoalWeightLbs, &lblGoalLbs);
    addRow(QStringLiteral("Goal Wt (kg):"), eGoalWeightKg, &lblGoalKg);

    eGender = new QComboBox(this);
    eGender->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    addRow(QStringLiteral("Gender:"), eGender);

    eCategory = new QComboBox(this);
    eCategory->setItemDelegate(new TKeyedListDelegate(eCategory));
    addRow(QStringLiteral("Category:"), eCategory);

    eEmail = new QLineEdit(this);
    addRow(QStringLiteral("Email:"), eEmail);

    eActivity = new QComboBox(this);
    eActivity->setItemDelegate(new TKeyedListDelegate(eActivity));
    eActivity->addItems({QStringLiteral("Inactive"), QStringLiteral("Sedentary"), QStringLiteral("Moderately Active"),
                         QStringLiteral("Active"), QStringLiteral("Very Active")});
    addRow(QStringLiteral("Activity Level:"), eActivity);

    // Stays checked only until Execute applies the caller's unit choice.
    cbMetric = new QCheckBox(QStringLiteral("Metric Units"), this);
    cbMetric->setChecked(true);
    cbTrainer = new QCheckBox(QStringLiteral("Is Trainer?"), this);
    grid->addWidget(cbMetric, row, 0);
    grid->addWidget(cbTrainer, row, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // clicked fires only on a user's click, not on setChecked, so Execute can change the unit
    // shown without converting the values.
    connect(cbMetric, &QCheckBox::clicked, this, &TNewCustDlg::actnUpdateMetricExecute);
    // Each weight change may copy into its goal field, and each goal change may end that
    // following.
    connect(eWeightLbs, &QSpinBox::valueChanged, this, &TNewCustDlg::eWeightLbsChange);
    connect(eWeightKg, &QDoubleSpinBox::valueChanged, this, &TNewCustDlg::eWeightKgChange);
    connect(eGoalWeightLbs, &QSpinBox::valueChanged, this, &TNewCustDlg::eGoalWeightLbsChange);
    connect(eGoalWeightKg, &QDoubleSpinBox::valueChanged, this, &TNewCustDlg::eGoalWeightKgChange);
    // currentIndexChanged also fires while the list is rebuilt and when nothing is selected;
    // eCategoryChange skips both cases.
    connect(eCategory, &QComboBox::currentIndexChanged, this, &TNewCustDlg::eCategoryChange);
    resize(313, 320);
}

bool TNewCustDlg::Execute(bool metricUnits)
{
    // Following is off while the weight fields are filled, so loading the weight does not
    // overwrite the stored goal. m_guard keeps the goal fields' own setValue calls from counting
    // as user edits.
    m_followWeight = false;
    m_guard = true;
    // A key of zero or less shows "-----".
    eCustId->setText(Customer.USERKEY > 0 ? QString::number(Customer.USERKEY) : QStringLiteral("-----"));
    ePatFirstName->setText(Customer.FNAME);
    // A blank initial shows as an empty field rather than as a space.
    ePatMiddleInitial->setText(Customer.MINITIAL == ' ' ? QString() : Customer.MiddleInitialText());
    ePatLastName->setText(Customer.LNAME);
    if (Customer.BIRTHDAY > 0)
        eBirthday->setDate(DateFromTDateTime(Customer.BIRTHDAY));
    else
        eBirthday->setDate(QDate(QDate::currentDate().year() - 30, 1, 1));
    eEmail->setText(Customer.APP_ID);

    // Both unit sets are filled from the stored centimetres, so switching units later starts from
    // matching values; with no height, the fields get 72 inches and its centimetres.
    if (Customer.HEIGHT_CM > 0) {
        eHeightIn->SetValue(CmToInch(int16_t(Customer.HEIGHT_CM)));
        eHeightCm->setValue(Customer.HEIGHT_CM);
    } else {
        eHeightIn->SetValue(72);
        eHeightCm->setValue(InchToCm(72));
    }
    // WEIGHT_KG is in tenths of a kilogram. With no weight stored, the pound field gets 160 and
    // the kilogram field gets its conversion in tenths times 0.1, which leaves one decimal.
    if (Customer.WEIGHT_KG > 0) {
        SetWeightFields(eWeightLbs, eWeightKg, Customer.WEIGHT_KG);
    } else {
        eWeightLbs->setValue(160);
        eWeightKg->setValue(LbToKgTenthsRounded(160) * 0.1);
    }
    if (Customer.GOALWEIGHT_KG > 0) {
        SetWeightFields(eGoalWeightLbs, eGoalWeightKg, Customer.GOALWEIGHT_KG);
        // The goal keeps following only when it equals the weight, e.g. both stored as 725 tenths.
        // A missing goal copies the weight and then follows it.
        m_followWeight = Customer.GOALWEIGHT_KG == Customer.WEIGHT_KG;
    } else {
        eGoalWeightLbs->setValue(eWeightLbs->value());
        eGoalWeightKg->setValue(eWeightKg->value());
        m_followWeight = true;
    }
    m_guard = false;

    // Read before actnUpdateListsExecute runs, so the rebuilt list can select it.
    CategoryId = Customer.P_CATEGORY;
    // Stored genders 1 and 2 map to items 0 and 1; any other value leaves no item selected, which
    // later saves back as 0.
    eGender->setCurrentIndex(Customer.GENDER >= 1 && Customer.GENDER <= 2 ? Customer.GENDER - 1 : -1);
    cbTrainer->setChecked(Customer.ISTRAINER);
    // setChecked does not emit clicked, so this only decides which unit set
    // actnUpdateMetricEditsExecute shows below.
    cbMetric->setChecked(metricUnits);
    // Activity factors 0 to 4 select the matching level; any other value leaves none selected,
    // which saves back as -1.
    eActivity->setCurrentIndex(Customer.P_ACTIVITY_FACTOR >= 0 && Customer.P_ACTIVITY_FACTOR <= 4 ? Customer.P_ACTIVITY_FACTOR : -1);
    actnUpdateMetricEditsExecute();
    actnUpdateListsExecute();
    ePatFirstName->setFocus();

    if (Prompter().RunDialog(this) != QDialog::Accepted)
        return false;

    Customer.FNAME = ePatFirstName->text();
    Customer.LNAME = ePatLastName->text();
    Customer.MINITIAL = MiddleInitialFromText(ePatMiddleInitial->text());
    const QDate b = eBirthday->date();
    Customer.BIRTHDAY = EncodeDate(b.year(), b.month(), b.day());
    // Only the chosen unit's set is read back; the hidden set is ignored even when it differs.
    if (cbMetric->isChecked()) {
        // One decimal: value × 10 is whole, so rounding only removes the binary error.
        Customer.WEIGHT_KG = qRound(eWeightKg->value() * 10.0);
        Customer.GOALWEIGHT_KG = qRound(eGoalWeightKg->value() * 10.0);
        Customer.HEIGHT_CM = eHeightCm->value();
    } else {
        // Imperial entries are converted into the stored units: pounds to tenths of a kilogram,
        // inches to centimetres.
        Customer.WEIGHT_KG = LbToKgTenthsRounded(int16_t(eWeightLbs->value()));
        Customer.GOALWEIGHT_KG = LbToKgTenthsRounded(int16_t(eGoalWeightLbs->value()));
        Customer.HEIGHT_CM = InchToCm(int16_t(eHeightIn->GetValue()));
    }
    // currentIndex is -1 when nothing is selected, so an unselected gender stores 0.
    Customer.GENDER = eGender->currentIndex() + 1;
    Customer.ISTRAINER = cbTrainer->isChecked();
    Customer.P_CATEGORY = CategoryId;
    Customer.P_ACTIVITY_FACTOR = eActivity->currentIndex();
    Customer.APP_ID = eEmail->text();
    MetricUnits = cbMetric->isChecked();
    return true;
}

bool TNewCustDlg::StoreCustomer()
{
    // Both writes run inside one transaction; any failure returns false before Commit, so nothing
    // is committed.
    TDBTransaction transaction(DBase);
    if (!transaction.Active() || !Customer.SaveToDataBase(true))
        return false;
    // Category and e-mail are written apart from SaveToDataBase. A negative category, such as
    // ciNewCategory's -2, is stored as -1, and the update must change exactly one row, the one
    // with the person's USERKEY.
    if (DBase->Exec(QStringLiteral("update USER_INFO set P_CATEGORY = ?, APP_ID = ? where USERKEY = ?;"), false,
                    {Customer.P_CATEGORY < 0 ? -1 : Customer.P_CATEGORY, Customer.APP_ID, Customer.USERKEY})
        != 1)
        return false;
    return transaction.Commit();
}

void TNewCustDlg::actnUpdateMetricExecute()
{
    // The previous guard is restored rather than cleared, so a call made while the dialog is
    // already filling keeps its guard. During the conversion, the goal fields' changes do not stop
    // following.
    const bool wasGuarded = m_guard;
    m_guard = true;
    ConvertBodyValueFields({eHeightIn, eHeightCm, eWeightLbs, eWeightKg, eGoalWeightLbs, eGoalWeightKg}, cbMetric->isChecked());
    m_guard = wasGuarded;
    // The fields were converted while the old unit's set was still visible; only now are the sets
    // swapped.
    actnUpdateMetricEditsExecute();
}

void TNewCustDlg::actnUpdateMetricEditsExecute()
{
    const bool metric = cbMetric->isChecked();
    // Imperial captions and fields show only when metric is off, and the metric ones only when it
    // is on.
    for (QWidget *w : std::initializer_list<QWidget *>{lblHeightIn, eHeightIn, lblWeightLbs, eWeightLbs, lblGoalLbs, eGoalWeightLbs})
        w->setVisible(!metric);
    for (QWidget *w : std::initializer_list<QWidget *>{lblHeightCm, eHeightCm, lblWeightKg, eWeightKg, lblGoalKg, eGoalWeightKg})
        w->setVisible(metric);
}

void TNewCustDlg::actnUpdateListsExecute()
{
    // Suppresses eCategoryChange while the list is cleared and refilled; otherwise adding "New
    // Category" to the empty box would select it and open the category dialog.
    m_filling = true;
    eCategory->clear();
    // The three fixed items always come first in this order; eCategoryChange relies on "None"
    // directly following the separator.
    eCategory->addItem(QStringLiteral("New Category"), int(ciNewCategory));
    eCategory->addItem(QStringLiteral("-"), int(ciSeparator));
    eCategory->addItem(QStringLiteral("None"), int(ciNone));
    DBase->Query(QStringLiteral("SELECT * from CATEGORY_VALUES;"));
    while (!DBase->Eof()) {
        // Stored categories carry their FID, with -1 as the read default, which is the same number
        // as "None".
        eCategory->addItem(DBase->FieldAsString(QStringLiteral("VAL")), DBase->FieldAsInteger(QStringLiteral("FID"), -1));
        DBase->Next();
    }
    DBase->CloseQuery();
    // Cleared first so that an unmatched CategoryId leaves nothing selected. For example,
    // CategoryId -1 selects "None", while an FID no longer listed makes findData return -1, which
    // keeps the box empty.
    eCategory->setCurrentIndex(-1);
    // Because only values of -1 or more are looked up, ciNewCategory (-2) and the separator (-10)
    // are never reselected.
    if (CategoryId >= -1)
        eCategory->setCurrentIndex(eCategory->findData(CategoryId, kItemNumberRole));
    m_filling = false;
}

void TNewCustDlg::eWeightLbsChange()
{
    // The guard is saved and restored so the goal update below is not counted as a user edit of
    // the goal.
    const bool wasGuarded = m_guard;
    m_guard = true;
    if (m_followWeight)
        eGoalWeightLbs->setValue(eWeightLbs->value());
    m_guard = wasGuarded;
}

void TNewCustDlg::eWeightKgChange()
{
    const bool wasGuarded = m_guard;
    m_guard = true;
    if (m_followWeight)
        eGoalWeightKg->setValue(eWeightKg->value());
    m_guard = wasGuarded;
}

void TNewCustDlg::GoalChanged()
{
    // Only a change the user makes, outside m_guard, unlinks the goal; after that, the weight
    // fields no longer copy into it.
    if (!m_guard)
        m_followWeight = false;
}

void TNewCustDlg::eGoalWeightLbsChange()
{
    GoalChanged();
}

void TNewCustDlg::eGoalWeightKgChange()
{
    GoalChanged();
}

void TNewCustDlg::eCategoryChange()
{
    if (m_filling || eCategory->currentIndex() < 0)
        return;
    // The separator cannot stay chosen: the selection moves to the next item, "None", whose own
    // change signal then sets CategoryId to -1.
    if (eCategory->currentData(kItemNumberRole).toInt() == ciSeparator) {
        eCategory->setCurrentIndex(eCategory->currentIndex() + 1);   // "None"
        return;
    }
    const int number = eCategory->currentData(kItemNumberRole).toInt();
    if (number == ciNewCategory) {
        // The category dialog is taken from the dialog owner. On OK its new CategoryId is kept;
        // either way the list is rebuilt to include any new category and to reselect CategoryId,
        // so "New Category" does not stay selected.
        TdlgCategory &dialog = TDialogOwner::Of(this).Dialog<TdlgCategory>();
        if (dialog.Execute(-1))
            CategoryId = dialog.CategoryId;
        actnUpdateListsExecute();
        return;
    }
    CategoryId = number;
}
