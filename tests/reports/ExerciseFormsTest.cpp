#include "ReportFixtures.h"
#include "common/QtPrinters.h"
#include "reports/Report5RW1163.h"
#include "reports/Report5RW1187.h"
#include "reports/Report5RW1188.h"
#include "reports/ReportCommon.h"
#include "reports/FitnessProfileReport.h"
#include "reports/Report5RW1140.h"
#include "reports/Report5RW1152.h"
#include "reports/ZoneTable.h"
#include "records/GeneralFunctions.h"
#include "records/TrainingZones.h"

#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TMetabolicLevel g_levels[kMetabolicLevels];

const TMetabolicLevel *FullTable()
{
    for (int i = 0; i < kMetabolicLevels; ++i)
        g_levels[i] = {int16_t(50 + 10 * i), int16_t(100 + 10 * i), int16_t(20 + i)};
    return g_levels;
}

} // namespace

// VT 120 and AT 160 over a full table: the parts, their labels, heights and places.
TEST(ZoneTable, PartsLabelsAndPlaces)
{
    Trpt5RW1163 form;
    form.FillZoneTables(FullTable(), 120, 160);
    const QStringList &an = form.memoAnaerobicTable->Lines;
    const QStringList &th = form.memoThresholdTable->Lines;
    const QStringList &ae = form.memoAerobicTable->Lines;
    ASSERT_EQ(an.size(), 9);
    ASSERT_EQ(th.size(), 5);
    ASSERT_EQ(ae.size(), 7);
    EXPECT_EQ(an[0], QStringLiteral(" 250") + QString(47, ' ') + QStringLiteral("  300"));
    EXPECT_EQ(an[4], QStringLiteral(" 210") + QString(9, ' ') + QStringLiteral("Cardio Training (Anaerobic)")
                         + QString(11, ' ') + QStringLiteral("  260"));
    EXPECT_EQ(an[8].left(4), QStringLiteral(" 170"));
    EXPECT_EQ(th[0], QStringLiteral(" 160") + QString(13, ' ') + QStringLiteral("Anaerobic Threshold") + QString(15, ' ')
                         + QStringLiteral("  210"));
    EXPECT_EQ(th[4], QStringLiteral(" 120") + QString(14, ' ') + QStringLiteral("Aerobic Threshold") + QString(16, ' ')
                         + QStringLiteral("  170"));
    EXPECT_EQ(ae[3], QStringLiteral("  80") + QString(12, ' ') + QStringLiteral("Fat-Burning (Aerobic)")
                         + QString(14, ' ') + QStringLiteral("  130"));
    EXPECT_EQ(ae[6].left(4), QStringLiteral("  50"));
    for (const QString &line : an + th + ae)
        EXPECT_EQ(line.size(), 56);
    EXPECT_EQ(form.memoAnaerobicTable->Top, 240);
    EXPECT_EQ(form.memoAnaerobicTable->Height, 123);
    EXPECT_EQ(form.memoThresholdTable->Height, 71);
    EXPECT_EQ(form.memoAerobicTable->Height, 97);
    EXPECT_EQ(form.memoThresholdTable->Top, 363);
    EXPECT_EQ(form.memoAerobicTable->Top, 434);
    EXPECT_EQ(form.shpTableSepAT->Top, 361);
    EXPECT_EQ(form.shpTableSepVT->Top, 432);
}

// Rows by the thresholds, rows without calories, the two other forms' middle fields, and
// tests whose thresholds name rows outside the table.
TEST(ZoneTable, RowsByThresholds)
{
    struct Case {
        int vt, at;
        int an, th, ae;
        const char *firstThreshold, *lastThreshold;
    };
    const char *const at = "Anaerobic Threshold", *const vt = "Aerobic Threshold";
    const Case cases[] = {
        {129, 151, 9, 5, 7, at, vt},       // 151 rounds up to 160, 129 down to 120
        {150, 150, 10, 1, 10, at, at},     // one row: the anaerobic label
        {150, 151, 9, 2, 10, at, vt},
        // Out of order: the lower one bounds the aerobic part, each name on its own row.
        {160, 120, 9, 5, 7, vt, at},
        {138, 69, 11, 9, 1, vt, at},       // 69 rounds down to 60, 138 up to 140
        {149, 109, 10, 6, 5, vt, at},      // the AT's name on 100, the AeT's on 150
        {152, 150, 9, 2, 10, vt, at},
        {155, 151, 9, 2, 10, vt, at},
        {0, 160, 0, 0, 0, nullptr, nullptr}, // no VT: no table
        {120, 0, 0, 0, 0, nullptr, nullptr}, // no AT: no table
        {30, 300, 0, 21, 0, at, vt},       // outside the table: clamped to rows 0..20
    };
    for (const Case &c : cases) {
        const TZoneTableLines t = BuildZoneTable(FullTable(), c.vt, c.at, QStringLiteral("A"), QStringLiteral("B"), false);
        EXPECT_EQ(t.Anaerobic.size(), c.an) << c.vt << " " << c.at;
        EXPECT_EQ(t.Threshold.size(), c.th) << c.vt << " " << c.at;
        EXPECT_EQ(t.Aerobic.size(), c.ae) << c.vt << " " << c.at;
        if (c.firstThreshold) {
            EXPECT_EQ(t.Threshold.first().mid(4, 47).trimmed(), QLatin1String(c.firstThreshold)) << c.vt << " " << c.at;
            EXPECT_EQ(t.Threshold.last().mid(4, 47).trimmed(), QLatin1String(c.lastThreshold)) << c.vt << " " << c.at;
        }
    }
    // Rows without calories stay out of the outer parts but print in the threshold part.
    TMetabolicLevel levels[kMetabolicLevels];
    std::copy(FullTable(), FullTable() + kMetabolicLevels, levels);
    levels[0].Calories = levels[1].Calories = levels[9].Calories = levels[20].Calories = 0;
    const TZoneTableLines t = BuildZoneTable(levels, 120, 160, QStringLiteral("A"), QStringLiteral("B"), false);
    EXPECT_EQ(t.Aerobic.size(), 5);
    EXPECT_EQ(t.Anaerobic.size(), 8);
    EXPECT_EQ(t.Threshold[2], QStringLiteral(" 140") + QString(47, ' ') + QStringLiteral("    0"));
    // 5RW1187's labels and 5RW1188's percent carbohydrate.
    Trpt5RW1187 f1187;
    f1187.FillZoneTables(FullTable(), 120, 160);
    EXPECT_EQ(f1187.memoAnaerobicTable->Lines[4].mid(4, 47), QString(15, ' ') + "High Intensity" + QString(18, ' '));
    EXPECT_EQ(f1187.memoAerobicTable->Lines[3].mid(4, 47), QString(16, ' ') + "Low Intensity" + QString(18, ' '));
    Trpt5RW1188 f1188;
    f1188.FillZoneTables(FullTable(), 120, 160);
    EXPECT_EQ(f1188.memoThresholdTable->Lines[0],
              QStringLiteral(" 160") + QString(18, ' ') + QStringLiteral("31 %") + QString(20, ' ') + QStringLiteral("  210"));
    EXPECT_EQ(f1188.memoThresholdTable->Lines[0].size(), 51);
}

// A test whose anaerobic threshold lies below its aerobic one (the AT found in recovery, or a
// marker set low, in the rest phase even): every form lists each heart-rate row once, from the
// highest down, above the zone block, each threshold named on its own row, and every zone range
// reads low to high, the zones one above the other.
TEST(ZoneTable, ThresholdsOutOfOrderKeepTheTableAndZonesInOrder)
{
    struct Case {
        const char *name;
        int minHR, minCal, atHR, atCal, vtHR, vtCal;
        const char *lowZoneCals;   // 5RW1163's "Low Zone" calories
    };
    const Case cases[] = {
        {"at-below-aet", 60, 80, 69, 112, 138, 720, "80-112"},
        {"at-109-aet-149", 60, 80, 109, 420, 149, 760, "80-420"},
        // An AT marker in the rest phase: its calories below the resting ones.
        // (The stored bounds are 300 and 169: a full share of a falling range rounds toward it.)
        {"rest-phase-at", 78, 300, 72, 168, 149, 760, "169-300"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPatientInformation test = ExerciseFixture(false);
        TPulsavoTestRecord &r = test.TestRecord;
        for (int i = 0; i < kMetabolicLevels; ++i)
            r.Metabolic_Level_Table[i].Calories = int16_t(100 + 40 * i);
        r.MIN_HeartRate = int16_t(c.minHR);
        r.MIN_Calories = int16_t(c.minCal);
        r.AT_HeartRate = int16_t(c.atHR);
        r.AT_Calories = int16_t(c.atCal);
        r.VT_HeartRate = int16_t(c.vtHR);
        r.VT_Calories = int16_t(c.vtCal);
        test.CalcHeartRateZones(zmATVT, 50, 60, 70, 80, 90, false);
        auto rowsOnce = [&](const QStringList &lines, const char *form) {
            QList<int> rates;
            for (const QString &line : lines)
                rates << line.left(4).trimmed().toInt();
            EXPECT_EQ(rates.size(), kMetabolicLevels) << form;
            for (qsizetype i = 1; i < rates.size(); ++i)
                EXPECT_GT(rates[i - 1], rates[i]) << form << " line " << i;
            // Each name on the 10-bpm row its threshold's heart rate falls in or rounds to.
            for (const auto &[label, hr] : {std::pair{"Anaerobic Threshold", c.atHR}, std::pair{"Aerobic Threshold", c.vtHR}}) {
                const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^ *\\d+ +%1 .*").arg(label)));
                ASSERT_GE(at, 0) << form << ": " << label;
                EXPECT_LT(std::abs(rates[at] - hr), 10) << form << ": " << label << " on " << rates[at];
            }
        };
        auto lowToHigh = [](const TReportLabel *label) {
            const QStringList bounds = label->Text().split('-');
            ASSERT_EQ(bounds.size(), 2) << label->Text().toStdString();
            EXPECT_LE(bounds[0].toInt(), bounds[1].toInt()) << label->Text().toStdString();
        };
        Trpt5RW1163 f1163;
        Trpt5RW1187 f1187;
        Trpt5RW1188 f1188;
        for (TExerciseZoneForm *form : {static_cast<TExerciseZoneForm *>(&f1163), static_cast<TExerciseZoneForm *>(&f1187),
                                        static_cast<TExerciseZoneForm *>(&f1188)}) {
            form->Fill(test);
            const QByteArray name = form->Report.Title.toLatin1();
            const QStringList lines = form->memoAnaerobicTable->Lines + form->memoThresholdTable->Lines
                                      + form->memoAerobicTable->Lines;
            if (form == &f1188) {
                EXPECT_EQ(lines.size(), kMetabolicLevels);
            } else {
                rowsOnce(lines, name.constData());
            }
            EXPECT_LT(form->memoAerobicTable->Bottom(), 562) << name.constData();
            for (const TReportLabel *l : {form->lblLowZoneHR, form->lblModZoneHR, form->lblHighZoneHR,
                                          form->lblPeakZoneHR, form->lblLowZoneCals, form->lblModZoneCals,
                                          form->lblHighZoneCals, form->lblPeakZoneCals})
                lowToHigh(l);
            EXPECT_EQ(form->lblLowZoneCals->Text(), QLatin1String(c.lowZoneCals)) << name.constData();
            form->Report.RenderImages();
            EXPECT_EQ(TextsThatMeet(form->Report), QStringList()) << name.constData();
            KeepPdf(form->Report, QLatin1String(c.name) + QLatin1Char('-') + form->Report.Title);
        }
        TFitnessProfileRpt profile;
        profile.Fill(test);
        KeepPdf(profile.Report, QLatin1String(c.name) + QStringLiteral("-fitness-profile"));
        rowsOnce(profile.memoAnaerobicTable->Lines + profile.memoThresholdTable->Lines + profile.memoAerobicTable->Lines,
                 "fitness profile");
        Trpt5RW1140 f1140;
        f1140.Fill(test);
        KeepPdf(f1140.Report, QLatin1String(c.name) + QStringLiteral("-5RW1140"));
        for (int z = 0; z < kZoneCount; ++z) {
            EXPECT_LE(f1140.lblZoneLowHR[z]->Text().toInt(), f1140.lblZoneHighHR[z]->Text().toInt()) << z;
            EXPECT_LE(f1140.lblZoneLowCals[z]->Text().toInt(), f1140.lblZoneHighCals[z]->Text().toInt()) << z;
        }
    }
}

// The whole page of the three zone forms from one test; the PDF is kept for looking at.
TEST(ExerciseForms, ZoneFormPagesCarryTheTestsValues)
{
    Trpt5RW1163 form;
    TPatientInformation test = ExerciseFixture(true);
    test.T_UPLOADED = 1;
    test.APP_ID = QStringLiteral("jw@example.org");
    test.APP_PIN = QStringLiteral("4711");
    form.Fill(test);
    const std::pair<TReportLabel *, const char *> expected[] = {
        {form.lblAge, "45"},
        {form.lblGender, "Male"},
        {form.lblWeight, "70.5 kg (155 lbs)"},
        {form.lblHeight, "178 cm (5 ft 10 in)"},
        {form.lblBMI, "22.2"},
        {form.lblTestType, "Treadmill"},
        {form.lblTestID, "42"},
        {form.lblSerialNumberLabel, "Email:"},
        {form.lblSerialNumber, "jw@example.org"},
        {form.lblAppPinLabel, "Pin:"},
        {form.lblAppPin, "4711"},
        {form.lblLowZoneHR, "99-119"},
        {form.lblPeakZoneCals, "700-800"},
        {form.lblRecPeakHR, "169"},
        {form.lblRec1MinHR, "146 (33%)"},
        {form.lblRec2MinHR, "143 (37%)"},
        {form.lblStartVO2, "5.0"},
        {form.lblVTHR, "120"},
        {form.lblATHR, "160"},
        {form.lblPeakVO2, "35.2"},
        {form.lblPeakCals, "900"},
        {form.lblFitnessLevel, "Good"},
        {form.lblFitnessAge, "40-49"},
    };
    for (const auto &[label, text] : expected)
        EXPECT_EQ(label->Text(), QString::fromUtf8(text));
    EXPECT_EQ(form.lblPeakHR->Top, 790);
    EXPECT_EQ(form.lblATHR->Top, 794);
    EXPECT_TRUE(form.lblFitLevel[3]->Text().endsWith('*'));
    EXPECT_EQ(form.lblFitLevel[3]->Color, QColor(0, 255, 255));
    EXPECT_EQ(form.SideDate, QStringLiteral("March 07, 2026 02:05 pm"));
    EXPECT_EQ(form.SideName, QStringLiteral("Jonathan R Whitfield"));

    const QList<QImage> pages = form.Report.RenderImages();
    ASSERT_EQ(pages.size(), 1);
    // The side strip: the customer's name runs down along the strip's right edge.
    EXPECT_TRUE(Inked(pages[0], QRect(712 + 77 - 5 - 12, 806, 12, 60)));
    EXPECT_FALSE(Inked(pages[0], QRect(712 + 2, 830, 10, 60)));
    KeepPdf(form.Report, QStringLiteral("5RW1163"));

    // A second fill of a test without thresholds, weight, height, date or level.
    form.Fill(NoThresholdFixture());
    EXPECT_EQ(form.lblWeight->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblHeight->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblATHR->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblLowZoneHR->Text(), QStringLiteral("*****"));
    EXPECT_EQ(form.lblSerialNumberLabel->Text(), QStringLiteral("SN:"));
    EXPECT_EQ(form.lblSerialNumber->Text(), QStringLiteral("51234"));
    EXPECT_EQ(form.lblAppPin->Text(), QString());
    EXPECT_TRUE(form.memoThresholdTable->Lines.isEmpty());
    EXPECT_EQ(form.SideDate, QString());
    for (TReportLabel *cell : form.lblFitLevel) {
        EXPECT_FALSE(cell->Text().endsWith('*'));
        EXPECT_EQ(cell->Color, QColor(Qt::black));
    }
    Trpt5RW1187 f1187;
    f1187.Fill(ExerciseFixture(false));
    KeepPdf(f1187.Report, QStringLiteral("5RW1187"));
    Trpt5RW1188 f1188;
    f1188.Fill(ExerciseFixture(false));
    KeepPdf(f1188.Report, QStringLiteral("5RW1188"));
}

// Fitting a picture to its box and the side strip's texts.
TEST(ReportImages, FitToBoxKeepsTheAspect)
{
    const int cases[][4] = {{200, 50, 100, 25}, {50, 20, 100, 40}, {300, 300, 100, 100}, {40, 10, 100, 25}};
    for (const auto &c : cases) {
        TReportImage image(0, 0, 10, 10);
        QImage picture(c[0], c[1], QImage::Format_RGB32);
        picture.fill(Qt::red);
        image.SetPicture(picture);
        image.FitToBox(100, 100);
        EXPECT_EQ(image.Width, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(image.Height, c[3]) << c[0] << "x" << c[1];
        EXPECT_TRUE(image.Stretch);
    }
}

// The one-page forms carry the names only in their side strip: a 60-character customer and a
// 40-character trainer print whole there, every line inside the strip and clear of the others.
TEST(ReportImages, LongNamesPrintWholeInTheSideStrip)
{
    TPatientInformation exercise = ExerciseFixture(true);
    TPatientInformation rmr = RMRFixture(true);
    for (TPatientInformation *t : {&exercise, &rmr}) {
        SetLongNames(*t);
        t->Trainer = {QStringLiteral("Bartholomew"), QStringLiteral("Fitzgerald-Wojciechowskiej"), 'K'};
    }
    const QString customer = FormatPersonName(exercise.Patient, 0);
    const QString trainer = FormatPersonName(exercise.Trainer, 0);
    ASSERT_EQ(customer.size(), 60);
    ASSERT_EQ(trainer.size(), 40);
    Trpt5RW1163 f1163;
    Trpt5RW1187 f1187;
    Trpt5RW1188 f1188;
    Trpt5RW1140 f1140;
    Trpt5RW1152 f1152;
    f1163.Fill(exercise);
    f1187.Fill(exercise);
    f1188.Fill(exercise);
    f1140.Fill(exercise);
    f1152.Fill(rmr, TReportInputs());
    const std::pair<TReport *, TReportImage *> forms[] = {{&f1163.Report, f1163.TextImg}, {&f1187.Report, f1187.TextImg},
                                                          {&f1188.Report, f1188.TextImg}, {&f1140.Report, f1140.TextImg},
                                                          {&f1152.Report, f1152.TextImg}};
    for (const auto &[report, strip] : forms) {
        report->RenderImages();
        const std::string name = report->FileName.left(7).toStdString();
        QList<TDrawnBox> lines;
        for (const TDrawnBox &b : report->Drawn)
            if (b.Item == strip)
                lines << b;
        QStringList texts;
        for (const TDrawnBox &b : lines)
            texts << b.Text;
        const QString all = texts.join(QLatin1Char(' '));
        EXPECT_TRUE(all.contains(customer)) << name << ": " << all.toStdString();
        EXPECT_TRUE(all.contains(trainer)) << name << ": " << all.toStdString();
        EXPECT_FALSE(all.contains(QChar(0x2026))) << name;
        const double k = kReportDpi / 25.4;
        const QRectF box = QRectF(strip->Left, strip->Top, strip->Width, strip->Height)
                               .translated(report->MarginsMm.left() * k, report->MarginsMm.top() * k)
                               .adjusted(-0.5, -0.5, 0.5, 0.5);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(box.contains(lines[i].Box)) << name << ": " << lines[i].Text.toStdString();
            for (qsizetype j = i + 1; j < lines.size(); ++j)
                EXPECT_FALSE(lines[i].Box.intersects(lines[j].Box))
                    << name << ": " << lines[i].Text.toStdString() << " / " << lines[j].Text.toStdString();
        }
    }
    // Short names keep one line each at the strip's three places.
    f1163.Fill(ExerciseFixture(true));
    f1163.Report.RenderImages();
    QList<double> rights;
    for (const TDrawnBox &b : f1163.Report.Drawn)
        if (b.Item == f1163.TextImg)
            rights << b.Box.right() - f1163.TextImg->Left;
    EXPECT_EQ(rights, (QList<double>{77 - 5, 77 - 25, 77 - 45}));
}

TEST(ReportImages, RotatedHeaderTextStandsAlongTheRightEdge)
{
    TReportImage image(0, 0, 77, 227);
    DrawRotatedHeaderText(image, QFont(QStringLiteral("Courier New"), 8), QStringLiteral("WWWWWWWW"), QString(),
                          QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    const QImage &p = image.Picture();
    const int k = kHeaderImageScale;
    ASSERT_EQ(p.size(), QSize(77 * k, 227 * k));
    auto inked = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0 * k; y < y1 * k; ++y)
            for (int x = x0 * k; x < x1 * k; ++x)
                if (qGray(p.pixel(x, y)) < 160)
                    return true;
        return false;
    };
    // First text: the 12 pixels left of x = 72, from the top down; nothing right of it.
    EXPECT_TRUE(inked(60, 72, 1, 40));
    EXPECT_FALSE(inked(73, 77, 0, 227));
    // Second text is empty; the third stands left of x = 32 and runs further down.
    EXPECT_FALSE(inked(40, 50, 0, 227));
    EXPECT_TRUE(inked(20, 32, 100, 120));
    EXPECT_FALSE(inked(60, 72, 100, 227));
}
