#include "app/CustColorCombo.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A combo box set up as the plot setup dialog's colour boxes are.
struct PlotColorBox : TCustColorCombo {
    PlotColorBox()
    {
        SetColorBoxOptions(cboUseCustom);
        SetColorList();
    }
};

} // namespace

TEST(CustColorCombo, BasicListWithExtraEntries)
{
    TCustColorCombo box;
    EXPECT_EQ(box.count(), 16);
    EXPECT_EQ(box.itemText(0), QString("Black"));
    EXPECT_EQ(box.itemText(15), QString("White"));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.GetSelection(), clBlack);

    box.SetColorBoxOptions(cboUseDefault | cboUseCustom);
    box.SetColorList();
    ASSERT_EQ(box.count(), 18);
    EXPECT_EQ(box.itemText(16), QString("Default"));
    EXPECT_EQ(box.itemText(17), QString("Custom"));
    EXPECT_EQ(box.currentIndex(), -1);

    box.SetColorStyle(csSystem);
    EXPECT_EQ(box.count(), ColorIdents().size() + 2);
    EXPECT_EQ(box.itemText(20), QString("ActiveBorder"));

    box.AddColorToCombo("Plain");
    EXPECT_EQ(box.itemText(box.count() - 1), QString("Plain"));
}

TEST(CustColorCombo, ColoursRoundTrip)
{
    PlotColorBox box;
    const TColor basics[] = {0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                             0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (TColor c : basics) {
        box.SetSelection(c);
        EXPECT_EQ(box.GetSelection(), c) << std::hex << c;
        EXPECT_FALSE(box.IsCustom()) << std::hex << c;
        EXPECT_NE(box.currentText(), QString("Custom"));
    }
    // An orange is none of the basic colours: it becomes the custom colour.
    box.SetSelection(0x4080FF);
    EXPECT_EQ(box.currentText(), QString("Custom"));
    EXPECT_EQ(box.CustomColor(), 0x4080FF);
    EXPECT_EQ(box.GetSelection(), 0x4080FF);
    EXPECT_TRUE(box.IsCustom());
    box.SetSelection(clRed);
    EXPECT_EQ(box.currentText(), QString("Red"));
    EXPECT_EQ(box.CustomColor(), 0x4080FF);
}

TEST(CustColorCombo, CustomColourEqualToBasicWins)
{
    PlotColorBox box;
    // The custom colour starts black, so black selects "Custom".
    box.SetSelection(clBlack);
    EXPECT_EQ(box.currentText(), QString("Custom"));
    EXPECT_TRUE(box.IsCustom());
    // Choosing "Black" in the list also counts as the custom colour.
    box.setCurrentIndex(0);
    EXPECT_EQ(box.GetSelection(), clBlack);
    EXPECT_TRUE(box.IsCustom());

    box.SetCustomColor(clLime);
    box.SetSelection(clLime);
    EXPECT_EQ(box.currentText(), QString("Custom"));
}

TEST(CustColorCombo, DefaultEntryStandsForNoColour)
{
    TCustColorCombo box;
    box.SetColorBoxOptions(cboUseDefault);
    box.SetColorList();
    box.SetSelection(clNone);
    EXPECT_EQ(box.currentText(), QString("Default"));
    EXPECT_EQ(box.GetSelection(), clNone);
    EXPECT_TRUE(box.IsDefault());
    // Without "Custom" an unknown colour selects nothing and reads black.
    box.SetSelection(0x123456);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.GetSelection(), clBlack);
    EXPECT_EQ(box.CustomColor(), 0x123456);
}

TEST(CustColorCombo, BoxSizeLimits)
{
    TCustColorCombo box;
    EXPECT_EQ(box.ColorBoxWidth(), 14);
    EXPECT_EQ(box.ColorBoxHeight(), box.ItemHeight() - 6);
    box.SetColorBoxWidth(50);
    EXPECT_EQ(box.ColorBoxWidth(), 14);
    box.SetColorBoxWidth(5);
    EXPECT_EQ(box.ColorBoxWidth(), 14);
    box.SetColorBoxWidth(6);
    EXPECT_EQ(box.ColorBoxWidth(), 6);
    box.SetColorBoxHeight(3);
    EXPECT_EQ(box.ColorBoxHeight(), box.ItemHeight());
    box.SetColorBoxHeight(8);
    EXPECT_EQ(box.ColorBoxHeight(), 8);
}

TEST(CustColorCombo, DrawsEntryColourInItsBox)
{
    PlotColorBox box;
    box.SetSelection(0x4080FF);
    QImage image(120, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.DrawItem(painter, 9, image.rect());      // "Red"
    box.DrawItem(painter, 16, QRect(60, 0, 60, 16));   // "Custom"
    painter.end();
    // Box from x 3, 14 wide, with a black frame; the item height 16 less 6 leaves 5 above.
    EXPECT_EQ(image.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 8), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(68, 8), QColor(0xFF, 0x80, 0x40));
}
