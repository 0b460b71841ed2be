#include "sheet/background.h"

#include <gtest/gtest.h>

TEST(Background, Extensions) {
    QString pdf = ".PDF";
    EXPECT_TRUE(isBackgroundImageExtension(pdf));
    EXPECT_EQ(pdf, ".pdf");
    for (QString ext : {".jpe", ".zbl", "", "png", ".png.bak"})
        EXPECT_FALSE(isBackgroundImageExtension(ext)) << ext.toStdString();
    for (QString ext : backgroundImageExtensions)
        EXPECT_TRUE(isBackgroundImageExtension(ext));
    EXPECT_EQ(backgroundImageExtensions.size(), 11);
}

TEST(Background, PlacementFillsTheWidthAndCutsAtTheBottomMargin) {
    struct {
        QSize picture, sheet;
        QMargins margins; // left, top, right, bottom
        QRect target;
        int rows;
    } cases[] = {
        // 1000 x 500 on an 800 px sheet, no margins: 800 x 400 at (0, 0), never cut.
        {{1000, 500}, {800, 300}, {0, 0, 0, 0}, {0, 0, 800, 400}, 500},
        // A bottom margin cuts it: 300 - B rows of sheet, (300 - B) * 1000 / 800 source rows.
        {{1000, 500}, {800, 300}, {0, 0, 0, 20}, {0, 0, 800, 280}, 350},
        {{1000, 500}, {800, 300}, {0, 30, 0, 20}, {0, 30, 800, 250}, 313},
        // Side margins narrow it; the aspect is kept.
        {{1000, 500}, {800, 1000}, {100, 10, 100, 0}, {100, 10, 600, 300}, 500},
        // Nothing to draw: empty picture, margins that leave no room.
        {{0, 0}, {800, 300}, {0, 0, 0, 0}, {}, 0},
        {{1000, 500}, {800, 300}, {400, 0, 400, 0}, {}, 0},
        {{1000, 500}, {800, 300}, {0, 200, 0, 150}, {}, 0},
    };
    for (const auto& c : cases) {
        const BackgroundPlacement p = backgroundPlacement(c.picture, c.sheet, c.margins);
        EXPECT_EQ(p.target, c.target) << c.margins.bottom() << " " << c.margins.left();
        EXPECT_EQ(p.sourceRows, c.rows);
    }
}

TEST(Background, RenderedPictureIsCutUndistorted) {
    // Top half black, bottom half white: the cut keeps the proportion of the drawn rows.
    QImage source(1000, 500, QImage::Format_RGB32);
    source.fill(Qt::white);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 1000; ++x)
            source.setPixel(x, y, qRgb(0, 0, 0));
    const QImage sheet = renderBackground(source, QSize(800, 300), QMargins(0, 0, 0, 20));
    ASSERT_EQ(sheet.size(), QSize(800, 300));
    EXPECT_EQ(qGray(sheet.pixel(400, 190)), 0); // black rows end at 200 (250 * 0.8)
    EXPECT_EQ(qGray(sheet.pixel(400, 210)), 255);
    EXPECT_EQ(qGray(sheet.pixel(400, 290)), 255); // below the cut: white sheet
    EXPECT_EQ(backgroundSizeCaption(QSize(1240, 1754)), QString::fromUtf16(u"1240 \u00D7 1754 px"));
    const QImage empty = renderBackground(QImage(), QSize(50, 40), QMargins());
    EXPECT_EQ(empty.size(), QSize(50, 40));
    EXPECT_EQ(qGray(empty.pixel(10, 10)), 255);
}
