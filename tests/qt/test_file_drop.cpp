// Dropping files on the window: one local file loads as from the Load dialog; anything else is
// refused before the drop and changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/qt/main_window.h"
#include "support/lumipad_access.h"
#include "support/modal_watch.h"
#include "support/picture_bytes.h"
#include "support/qt_window.h"
#include "support/temp_dir.h"

namespace lumipad {
namespace {

using namespace std::chrono_literals;
using test::eventuallyWithEvents;
using test::inside;

using test::ModalWatch;
using test::TempDir;

// Coordinates map to distinct colours; for example (39, 29), the last pixel of the dropped
// picture, gives rgb(117, 145, 77).
Color known(int x, int y) { return rgb(x * 3, y * 5, 77); }

// A drag over the middle of the window and, if it was welcome, the drop: whether each was
// accepted.
struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};
// Both events go synchronously to the window's middle, and the drop is sent even when the enter
// was refused, so a refusal case also checks that the drop is turned down. The events only point
// at data, so the caller keeps ownership of it.
DropResult dragAndDrop(MainWindow& window, const QMimeData& data) {
    const QPoint middle(window.width() / 2, window.height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// The caller owns the returned object; the tests hold it in a unique_ptr.
QMimeData* urls(const QList<QUrl>& list) {
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

TEST(FileDrop, OneLocalFileLoadsAsIfChosenInTheLoadDialog) {
    TempDir folder;
    const std::string picture = folder / "dropped.bmp";
    // The 40 by 30 bitmap is a real picture; notes.png holds just the two bytes 'h' and 'i', so
    // despite its extension it is no image.
    test::writeBmp(picture, 40, 30, known);
    const std::string notes = folder / "notes.png";
    test::writeBytes(notes, {'h', 'i'});

    MainWindow window({96, 96});
    window.show();
    Lumipad& app = window.lumipad();
    // The box and the history index of 1 are set up so that the counter reading "0" after the drop
    // shows the load cleared the undo history.
    window.button(kBoxTool)->click();
    app.dispatch({kCanvas, {CanvasEventKind::Press, 10, 10, kLeftButton}});
    app.dispatch({kCanvas, {CanvasEventKind::Release, 100, 100, 0}});
    ASSERT_EQ(inside(app).history.index(), 1);

    std::unique_ptr<QMimeData> one(urls({QUrl::fromLocalFile(QString::fromStdString(picture))}));
    const DropResult result = dragAndDrop(window, *one);
    EXPECT_TRUE(result.enterAccepted);
    EXPECT_TRUE(result.dropAccepted);
    // The load finishes after the drop returns, so the test processes events for up to two seconds
    // until the picture's last pixel shows.
    ASSERT_TRUE(
        eventuallyWithEvents([&] { return app.canvas().pixel(39, 29) == known(39, 29); }, 2s));
    // (10, 40) lies below the 40 by 30 picture but inside the earlier box, so black there shows
    // the box is gone.
    EXPECT_EQ(app.canvas().pixel(10, 40), kBlack) << "the rest takes the background colour";
    EXPECT_EQ(app.canvas().pixel(50, 50), kBlack);
    // The drop resets the tool to 0 and unchecks the box button, and it takes the file name and
    // the BMP save format from the dropped file.
    EXPECT_EQ(inside(app).settings.currentTool, 0);
    EXPECT_FALSE(window.button(kBoxTool)->isChecked());
    EXPECT_EQ(window.button(kUndoCounter)->text(), "0");
    EXPECT_EQ(inside(app).settings.file.fileName, picture);
    EXPECT_EQ(inside(app).settings.file.saveFormat, SaveFormat::Bmp);

    // A file that is no picture: the Load dialog's message, and the picture stays.
    ModalWatch watch;
    std::unique_ptr<QMimeData> bad(urls({QUrl::fromLocalFile(QString::fromStdString(notes))}));
    EXPECT_TRUE(dragAndDrop(window, *bad).dropAccepted);
    ASSERT_TRUE(eventuallyWithEvents([&] { return !watch.seen().empty(); }, 2s));
    EXPECT_EQ(watch.seen()[0].text.toStdString(), "Cannot load image: " + notes);
    EXPECT_EQ(app.canvas().pixel(39, 29), known(39, 29));
}

TEST(FileDrop, SeveralFilesOrAnythingNotOnThisMachineIsRefused) {
    TempDir folder;
    const std::string a = folder / "a.bmp", b = folder / "b.bmp";
    test::writeBmp(a, 8, 8, known);
    test::writeBmp(b, 8, 8, known);
    const QUrl fileA = QUrl::fromLocalFile(QString::fromStdString(a));
    const QUrl fileB = QUrl::fromLocalFile(QString::fromStdString(b));
    const QList<QUrl> both = {fileA, fileB};

    const struct {
        const char* what;
        std::function<QMimeData*()> make;
    } cases[] = {
        {"two files", [&] { return urls(both); }},
        {"a web address", [] { return urls({QUrl("https://example.org/a.bmp")}); }},
        {"a file on another host", [] { return urls({QUrl("file://elsewhere/tmp/a.bmp")}); }},
        {"text, no address",
         [] {
             auto* data = new QMimeData;
             data->setText("/tmp/a.bmp");
             return data;
         }},
    };
    // Each case gets a new window. qWait(20) gives any queued load time to run before the checks
    // that the canvas, the default file name, the brush tool and the absence of messages are all
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow window({96, 96});
        window.show();
        ModalWatch watch;
        const Raster before = window.lumipad().canvas();
        std::unique_ptr<QMimeData> data(c.make());
        const DropResult result = dragAndDrop(window, *data);
        EXPECT_FALSE(result.enterAccepted) << "the pointer shows that the drop does nothing";
        EXPECT_FALSE(result.dropAccepted);
        QTest::qWait(20);
        EXPECT_TRUE(std::equal(before.data(), before.data() + before.byteSize(),
                               window.lumipad().canvas().data()));
        EXPECT_EQ(inside(window.lumipad()).settings.file.fileName, "Lumipad.png");
        EXPECT_EQ(inside(window.lumipad()).settings.currentTool, kBrushTool);
        EXPECT_TRUE(watch.seen().empty());
    }
}

}  // namespace
}  // namespace lumipad
