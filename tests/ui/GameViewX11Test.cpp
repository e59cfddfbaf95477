// The game view on a real X server with a window manager (started by
// x11-game-view.sh): opened with F7, it stays above another program's
// window that has the focus, never takes the focus, has an empty input
// region (but while it is moved), stays when the practice window is
// minimized, and the global hotkeys pressed in the other window (sent
// through XTEST) start it, pause it on a changed chord and close it. A chord
// another client holds is told in the view.

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Extensions.h"
#include "GameView.h"
#include "LiveAudio.h"
#include "PlayAlongWindow.h"
#include "UiTesting.h"

using namespace liedtaster;
using namespace liedtaster::ui;
using namespace liedtaster::ui::testing;

namespace {

// At 600 BPM a beat is 25 ms and the count-in's bar 400 ms; notes from 0.5 s
// to 4.5 s.
const QString kSong = QStringLiteral(
    "#TITLE:Schnell\n#BPM:600\n#GAP:500\n: 0 40 0 a\n: 40 40 2 b\n- 80\n: 80 40 4 c\n: 120 40 5 d\nE\n");
const QString kStart = QStringLiteral("Spielansicht - 0:00 / 0:04");

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection of the test's own, as another program would have.
struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Connection() { xcb_disconnect(c); }

    xcb_atom_t Atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    std::vector<xcb_window_t> Windows(xcb_window_t window, const char* property) const {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, Atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        std::vector<xcb_window_t> windows;
        if (!reply || reply->format != 32) return windows;
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        windows.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        return windows;
    }
    xcb_window_t Active() const {
        const auto windows = Windows(root, "_NET_ACTIVE_WINDOW");
        return windows.empty() ? 0 : windows.front();
    }
    // Bottom to top, as the window manager stacks its clients.
    std::vector<xcb_window_t> Stacking() const { return Windows(root, "_NET_CLIENT_LIST_STACKING"); }
    bool Viewable(xcb_window_t window) const {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The rectangles of a window's input region (shape extension).
    int InputRectangles(xcb_window_t window) const {
        Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr));
        return reply ? reply->rectangles_len : -1;
    }
};

QString Xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(20000)) return QStringLiteral("(xdotool did not end)");
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

}  // namespace

class GameViewX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on X11 only");
        UseOwnSettings();
        UseProgramLook();
    }
    void init() {
        w_ = std::make_unique<Window>();
        Extend(w_->form);
        w_->form.Memo1->setPlainText(kSong);
        w_->form.Memo1Exit();
        w_->form.Button3Click(true);
        w_->form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w_->form));
    }
    void cleanup() {
        w_.reset();
        if (other_.state() != QProcess::NotRunning) {
            other_.kill();
            other_.waitForFinished(5000);
        }
        QSettings(QStringLiteral("Liedtaster"), QStringLiteral("Liedtaster")).clear();
    }

    void aboveTheFocusedWindowAndItsHotkeys() {
        Connection x;
        // F7, pressed as the user would, in the main window.
        Xdotool({QStringLiteral("key"), QStringLiteral("F7")});
        QTRY_VERIFY_WITH_TIMEOUT(View() && View()->isVisible(), 10000);
        TGameView* view = View();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        Practice()->StartAudio = [](int, QString& error) -> std::unique_ptr<LiveAudio> {
            error = QStringLiteral("Kein Audioausgabegerät gefunden");
            return nullptr;
        };
        QVERIFY2(view->Notice().isEmpty(), qPrintable(view->Notice()));
        const auto viewId = static_cast<xcb_window_t>(view->winId());

        // Another program's window, activated.
        const xcb_window_t other = StartOther();
        QVERIFY(other);
        QTRY_COMPARE_WITH_TIMEOUT(x.Active(), other, 10000);
        // The view is above it, also once it is raised, and the focus stays there.
        Xdotool({QStringLiteral("windowraise"), QString::number(other)});
        QTRY_VERIFY_WITH_TIMEOUT(Above(x, viewId, other), 10000);
        QCOMPARE(view->windowTitle(), kStart);
        // Clicks pass through: an empty input region.
        QCOMPARE(x.InputRectangles(viewId), 0);

        // Strg+Umschalt+Leertaste in the other window starts the view: its time moves on.
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")});
        QTRY_VERIFY_WITH_TIMEOUT(Practice()->Session().Playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->windowTitle() != kStart, 10000);
        QVERIFY(view->windowTitle().startsWith(QStringLiteral("Spielansicht - 0:0")));
        QCOMPARE(x.Active(), other);
        QVERIFY(!view->isActiveWindow());
        QVERIFY(Above(x, viewId, other));

        // A changed chord is grabbed instead of the old one: Strg+Umschalt+P pauses.
        QVERIFY(view->SetHotkey(form::GameAction::PlayPause,
                                form::Hotkey{form::ModCtrl | form::ModShift, form::HotkeyKey::P}));
        QVERIFY2(view->Notice().isEmpty(), qPrintable(view->Notice()));
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+p")});
        QTRY_VERIFY_WITH_TIMEOUT(!Practice()->Session().Playing(), 10000);
        QCOMPARE(x.Active(), other);

        // Being moved it takes the mouse; then clicks pass through again.
        view->SetMoving(true);
        QTRY_VERIFY_WITH_TIMEOUT(x.InputRectangles(viewId) > 0, 10000);
        view->SetMoving(false);
        QTRY_COMPARE_WITH_TIMEOUT(x.InputRectangles(viewId), 0, 10000);
        // The practice window minimized (the player is in the game): the view stays.
        Practice()->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(static_cast<xcb_window_t>(Practice()->winId())), 10000);
        QVERIFY(x.Viewable(viewId));

        // Strg+Umschalt+Ende closes it.
        QPointer<TGameView> closing(view);
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+End")});
        QTRY_VERIFY_WITH_TIMEOUT(!closing, 10000);
        QCOMPARE(x.Active(), other);
    }

    // A chord another program holds: said in the view; the others work.
    void aChordHeldElsewhereIsTold() {
        Connection x;
        const xcb_keycode_t pageUp = Keycode(x, 0xFF55);
        QVERIFY(pageUp);
        for (const int lock : {0, int{XCB_MOD_MASK_LOCK}, int{XCB_MOD_MASK_2}, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
            xcb_grab_key(x.c, 1, x.root, static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | lock),
                         pageUp, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // A round trip: the grabs are in place before the view tries its own.
        Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
        TGameView* view = OpenGameView(w_->form);
        QVERIFY2(view->Notice().contains(QStringLiteral("Strg+Umschalt+Bild auf")), qPrintable(view->Notice()));
        QVERIFY(!view->Notice().contains(QStringLiteral("Leertaste")));
        // Its menu stays usable.
        view->Do(form::GameAction::PlayPause);
        QVERIFY(Practice()->Session().Playing());
    }

private:
    static xcb_keycode_t Keycode(const Connection& x, xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(x.c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            x.c, xcb_get_keyboard_mapping(x.c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        if (!mapping) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()); ++i)
            if (syms[i] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
        return 0;
    }
    static bool Above(const Connection& x, xcb_window_t view, xcb_window_t other) {
        const auto stack = x.Stacking();
        const auto v = std::find(stack.begin(), stack.end(), view), o = std::find(stack.begin(), stack.end(), other);
        return v != stack.end() && o != stack.end() && v > o;
    }
    xcb_window_t StartOther() {
        other_.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("AnderesProgramm"),
                                                   QStringLiteral("-geometry"), QStringLiteral("900x600+0+0"),
                                                   QStringLiteral("Ein anderes Programm")});
        if (!other_.waitForStarted(10000)) return 0;
        const QString found =
            Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--classname"), QStringLiteral("AnderesProgramm")});
        const auto id = static_cast<xcb_window_t>(found.split(QLatin1Char('\n')).value(0).toULong());
        if (id) Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(id)});
        return id;
    }
    TPlayAlongWindow* Practice() {
        return w_->form.findChild<TPlayAlongWindow*>(QStringLiteral("Mitspielen"), Qt::FindDirectChildrenOnly);
    }
    static TGameView* View() { return FindGameView(); }

    std::unique_ptr<Window> w_;
    QProcess other_;
};

LIEDTASTER_TEST_MAIN(GameViewX11Test)
#include "GameViewX11Test.moc"
