// Forms and components keep references to objects their owners free (image lists, the colour dialog, the style
// sets). Each reference must read empty once its object is gone, and nothing may paint or call through it.

#include "ui/annotate_dialog.h"
#include "ui/color_lookup.h"
#include "ui/color_select.h"
#include "ui/draw_list_n.h"
#include "ui/message_dialog.h"
#include "ui/style_combos.h"
#include "ui/style_set_editor.h"
#include "ui/style_sets.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Thirty identical red 16 by 16 images, enough for the glyph index 3 used below.
std::unique_ptr<TImageList> someImages()
{
    auto list = std::make_unique<TImageList>(16, 16);
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    for (int i = 0; i < 30; ++i)
        list->Add(img);
    return list;
}

TEST(ComponentRefs, ACopiedImageListIsAnotherObject)
{
    auto original = someImages();
    TComponentRef<const TImageList> ref = original.get();
    {
        // The copy lives only in this block and gets a reference of its own, checked while it
        // exists.
        const TImageList copy = *original;
        TComponentRef<const TImageList> copyRef = &copy;
        EXPECT_EQ(copyRef.get(), &copy);
    }
    EXPECT_EQ(ref.get(), original.get());
    // Freeing the original through reset clears its reference, which then reads nullptr.
    original.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(ComponentRefs, FreedImageListsAreForgotten)
{
    auto images = someImages();
    TNXWAdvStyleComboBox combo;
    combo.resize(120, 24);
    combo.addItem(QStringLiteral("Solid"));
    combo.SetImageList(images.get());
    TNXWAdvStyleSet sets;
    sets.Images = images.get();
    sets.StyleImages = images.get();
    TfrmAdvStyleSet frame;
    frame.SetImageList(images.get());
    TAdvGlowButton button(QStringLiteral("OK"));
    button.SetImages(images.get());
    TNXWAdvMessageDlg messages;
    messages.ImageList = images.get();

    // One reset must clear the reference held by every component above.
    images.reset();
    EXPECT_EQ(combo.ImageList(), nullptr);
    EXPECT_EQ(sets.Images, nullptr);
    EXPECT_EQ(sets.StyleImages, nullptr);
    EXPECT_EQ(frame.ImageList(), nullptr);
    EXPECT_EQ(button.Images(), nullptr);
    EXPECT_EQ(messages.ImageList, nullptr);
    // Painting and picking a glyph read no freed list.
    combo.grab();
    // Index 3 with no list must not read a glyph.
    button.SetImageIndex(3);
    frame.grab();
}

// The same check for the colour dialog, held by the lookup, the style sets, the annotate dialog
// and the style set frame.
TEST(ComponentRefs, AFreedColourDialogIsForgotten)
{
    auto dialog = std::make_unique<TSelectColorDlg>();
    TNXWAdvColorLookup lookup;
    lookup.SetSelectColorDialog(dialog.get());
    TNXWAdvStyleSet sets;
    sets.SelectColorDialog = dialog.get();
    TNXWAdvAnnotateDlg annotate;
    annotate.SelectColorDlg = dialog.get();
    TfrmAdvStyleSet frame;
    frame.SetSelectColorDialog(dialog.get());

    dialog.reset();
    EXPECT_EQ(lookup.SelectColorDialog(), nullptr);
    EXPECT_EQ(sets.SelectColorDialog, nullptr);
    EXPECT_EQ(annotate.SelectColorDlg, nullptr);
    EXPECT_EQ(frame.SelectColorDialog(), nullptr);
    // The lookup's button opens nothing now.
    lookup.SetSelectedColor(0x0000FF);
    // Sized so the button has an area to receive the click.
    lookup.resize(160, 24);
    QTest::mouseClick(lookup.Button(), Qt::LeftButton);
    // With no dialog left, the click changes nothing, so red remains selected.
    EXPECT_EQ(lookup.SelectedColor(), 0x0000FF);
}

TEST(ComponentRefs, ADrawListForgetsFreedStyleSets)
{
    auto styles = std::make_unique<TNXWAdvStyleSet>();
    TNXWAdvDrawListN drawList;
    drawList.StyleControl = styles.get();
    drawList.UseStyles = true;
    EXPECT_EQ(drawList.StyleControl, styles.get());
    // Freeing the style set clears StyleControl even while UseStyles is on.
    styles.reset();
    EXPECT_EQ(drawList.StyleControl, nullptr);
}

} // namespace
