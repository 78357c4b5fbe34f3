// Ctrl+C and Ctrl+V through the clipboard: the picture out losslessly, images in whatever form
// the clipboard holds them, and nothing from a clipboard without an image.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <functional>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/canvas_widget.h"
#include "app/qt/main_window.h"
#include "support/lumipad_access.h"
#include "support/modal_watch.h"
#include "support/picture_bytes.h"
#include "support/qt_window.h"

namespace lumipad {
namespace {

using test::inside;

using test::ModalWatch;

using test::Window;

// The explicit length makes the QByteArray take every byte of the vector, including zero bytes
// inside PNG or BMP data, rather than stopping at the first zero.
QByteArray toQt(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A clipboard holding `bytes` in the one form `mime`.
void offer(const QString& mime, const QByteArray& bytes) {
    // Only this one MIME type is set, so paste has to find the image under that form alone;
    // QClipboard::setMimeData takes ownership of the object, which is why it is never deleted
    // here.
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Each pixel gets its own colour from its coordinates, so a pasted image that is shifted, flipped
// or has swapped channels fails the pixel-by-pixel check; for example (2, 3) gives rgb(18, 21,
// 105).
Color known(int x, int y) { return rgb(x * 9, y * 7, 100 + x + y); }

TEST(Clipboard, CopyHandsOverThePictureAndPasteBringsItBackAsOneStep) {
    Window w;
    // With the box tool selected, a drag on the canvas widget from (100, 120) to (300, 200) draws
    // one box, and that raster becomes the reference for both the copy and the paste.
    w.app().dispatch({kBoxTool, {}});
    QTest::mousePress(w.window.canvas(), Qt::LeftButton, Qt::NoModifier, {100, 120});
    QTest::mouseRelease(w.window.canvas(), Qt::LeftButton, Qt::NoModifier, {300, 200});
    const Raster drawn = w.app().canvas();

    // The copy must reach the system clipboard at the canvas's full 480 by 480, with every pixel's
    // red, green and blue equal to the raster's; mismatches are counted so that a bad copy gives
    // one failure, not thousands.
    w.key(Qt::Key_C);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(480, 480));
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
            const QRgb p = copied.pixel(x, y);
            wrong += rgb(qRed(p), qGreen(p), qBlue(p)) != drawn.pixel(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);

    // Point (150, 150) lies inside the dragged box, so it turns black on Clear and white again on
    // paste, showing that the paste took effect.
    w.app().dispatch({kClearButton, {}});
    ASSERT_EQ(w.app().canvas().pixel(150, 150), kBlack);
    w.key(Qt::Key_V);
    EXPECT_EQ(w.app().canvas().pixel(150, 150), kWhite);
    EXPECT_TRUE(std::equal(drawn.data(), drawn.data() + drawn.byteSize(), w.app().canvas().data()));
    // The paste counts as one undo step and leaves the box tool selected; one Undo brings back the
    // cleared canvas and returns the counter to 0.
    EXPECT_EQ(w.counter(), "1");
    EXPECT_EQ(inside(w.app()).settings.currentTool, kBoxTool);
    w.window.button(kUndoButton)->click();
    EXPECT_EQ(w.app().canvas().pixel(150, 150), kBlack);
    EXPECT_EQ(w.counter(), "0");
}

TEST(Clipboard, PasteTakesEachImageFormAndRefusesWhatItCannotTake) {
    // The PNG is 3 by 2 RGB, with rows filled row by row and each pixel's red, green and blue
    // taken from known, so it decodes to known(x, y).
    test::PngFixture png;
    png.width = 3;
    png.height = 2;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (const int c : {red(known(x, y)), green(known(x, y)), blue(known(x, y))}) {
                png.rows.push_back(static_cast<std::uint8_t>(c));
            }
        }
    }
    std::vector<std::uint8_t> hugeBmp = test::bmpBytes(2, 2, known);
    // 70,000 × 2: wider than any picture file may be, yet small enough for Qt to read whole.
    hugeBmp[18] = 0x70;
    hugeBmp[19] = 0x11;
    hugeBmp[20] = 0x01;
    // The header claims 70,000 by 70,000 pixels of 8-bit RGB with an empty IDAT chunk, so only the
    // size in the header can make paste refuse it.
    const auto hugePng =
        test::concat({test::pngSignature(), test::pngHeader(70000, 70000, 8, PNG_COLOR_TYPE_RGB),
                      test::pngChunk("IDAT", {}), test::pngChunk("IEND", {})});

    // Each case fills the clipboard one way; pasted is the block expected at the top-left corner,
    // and every other pixel must stay black.
    const struct {
        const char* what;
        std::function<void()> fill;
        QSize pasted;              // empty: nothing pasted
        const char* messageStart;  // nullptr: no message
    } cases[] = {
        {"PNG", [&] { offer("image/png", toQt(test::makePng(png))); }, {3, 2}, nullptr},
        {"BMP only",
         [&] { offer("image/bmp", toQt(test::bmpBytes(5, 4, known))); },
         {5, 4},
         nullptr},
        {"an image held in memory",
         [&] {
             QImage image(4, 4, QImage::Format_RGB32);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     image.setPixel(x, y,
                                    qRgb(red(known(x, y)), green(known(x, y)), blue(known(x, y))));
             QGuiApplication::clipboard()->setImage(image);
         },
         {4, 4},
         nullptr},
        {"text only", [] { QGuiApplication::clipboard()->setText("hello"); }, {}, nullptr},
        {"nothing", [] { QGuiApplication::clipboard()->clear(); }, {}, nullptr},
        {"PNG too large",
         [&] { offer("image/png", toQt(hugePng)); },
         {},
         "Cannot paste image: the picture on the clipboard is too large"},
        {"BMP too large",
         [&] { offer("image/bmp", toQt(hugeBmp)); },
         {},
         "Cannot paste image: the picture on the clipboard is too large"},
        {"broken PNG",
         [] { offer("image/png", "\x89PNG\r\n\x1a\nbroken"); },
         {},
         "Cannot paste image: the picture on the clipboard cannot be read"},
    };
    // Each case gets a new Window, so no earlier paste or message carries over; the line tool is
    // chosen first to check that a paste never changes the tool, and the watch starts after fill
    // so it sees only what the key press raises.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.app().dispatch({kLineTool, {}});
        c.fill();
        ModalWatch watch;
        w.key(Qt::Key_V);

        const Raster& canvas = w.app().canvas();
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 480; ++x) {
                // For the BMP case pasted is 5 by 4, so (4, 3) must equal known(4, 3) while (5, 0)
                // and (0, 4) must be black.
                const bool pasted = x < c.pasted.width() && y < c.pasted.height();
                wrong += canvas.pixel(x, y) != (pasted ? known(x, y) : kBlack);
            }
        }
        EXPECT_EQ(wrong, 0);
        // The counter reads "1" only when an image was pasted; a refused or empty clipboard adds
        // no undo step.
        EXPECT_EQ(w.counter(), c.pasted.isEmpty() ? "0" : "1");
        EXPECT_EQ(inside(w.app()).settings.currentTool, kLineTool);
        if (c.messageStart == nullptr) {
            EXPECT_TRUE(watch.seen().empty());
        } else {
            // A refusal shows exactly one message titled Lumipad; only its opening is compared, so
            // whatever follows it may vary.
            ASSERT_EQ(watch.seen().size(), 1u);
            EXPECT_EQ(watch.seen()[0].title, "Lumipad");
            EXPECT_TRUE(watch.seen()[0].text.startsWith(c.messageStart))
                << watch.seen()[0].text.toStdString();
        }
    }
}

}  // namespace
}  // namespace lumipad
