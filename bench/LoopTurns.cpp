#include "LoopTurns.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <glib.h>

namespace bench {

struct LoopTurnsHook {
    static inline LoopTurns* recording = nullptr;
    static inline GPollFunc loopPoll = nullptr;

    static gint poll(GPollFD* fds, guint count, gint timeout)
    {
        // A poll that may wait ends the turn, whether or not something is
        // ready by then: what comes after a possible sleep is a new turn.
        if (recording && timeout != 0)
            recording->end();
        const gint ready = loopPoll(fds, count, timeout);
        if (recording && timeout != 0)
            recording->begin();
        return ready;
    }
};

// The window paints what changed while it handles an update request: the
// request is handed on from here, so that its end is seen, and then taken.
class LoopTurns::PaintEnds : public QObject {
public:
    PaintEnds(LoopTurns& turns, QWidget* window)
        : turns_(turns)
        , window_(window)
    {
        window->installEventFilter(this);
    }
    ~PaintEnds() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || handing_)
            return QObject::eventFilter(watched, event);
        handing_ = true;
        QCoreApplication::sendEvent(watched, event);
        handing_ = false;
        turns_.end();
        turns_.begin();
        return true;
    }

private:
    LoopTurns& turns_;
    QPointer<QWidget> window_;
    bool handing_ = false;
};

bool LoopTurns::available()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && QByteArray(dispatcher->metaObject()->className()).contains("Glib");
}

double LoopTurns::wallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

LoopTurns::LoopTurns(QWidget* window)
{
    LoopTurnsHook::recording = this;
    if (available()) {
        // Qt's main loop runs on GLib's default context.
        GMainContext* loop = g_main_context_default();
        if (g_main_context_get_poll_func(loop) != &LoopTurnsHook::poll) {
            LoopTurnsHook::loopPoll = g_main_context_get_poll_func(loop);
            g_main_context_set_poll_func(loop, &LoopTurnsHook::poll);
        }
    }
    if (window)
        paints_ = std::make_unique<PaintEnds>(*this, window);
    begin();
}

LoopTurns::~LoopTurns()
{
    paints_.reset();
    LoopTurnsHook::recording = nullptr;
    if (LoopTurnsHook::loopPoll) {
        g_main_context_set_poll_func(g_main_context_default(), LoopTurnsHook::loopPoll);
        LoopTurnsHook::loopPoll = nullptr;
    }
}

void LoopTurns::begin()
{
    open_ = true;
    startCpu_ = threadCpuMs();
    startWall_ = wallMs();
}

void LoopTurns::end()
{
    if (!open_)
        return;
    open_ = false;
    Turn turn;
    turn.endCpu = threadCpuMs();
    turn.endWall = wallMs();
    turn.cpu = turn.endCpu - startCpu_;
    turn.wall = turn.endWall - startWall_;
    turns_.push_back(turn);
}

} // namespace bench
