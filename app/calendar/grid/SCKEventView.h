#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace orvanta {

class SCKEventHolder;

// The box of one event on a calendar view: it owns the event's holder and
// shows the title in its inner label (plain text). Made by the event manager
// with a zero frame and placed by the view. It draws nothing and takes no
// presses yet.
class SCKEventView : public QWidget {
    Q_OBJECT

public:
    explicit SCKEventView(QWidget *parent = nullptr);
    ~SCKEventView() override;

    const std::shared_ptr<SCKEventHolder> &eventHolder() const { return m_eventHolder; }
    // The label then shows the holder's cached title, or nothing without one.
    void setEventHolder(std::shared_ptr<SCKEventHolder> holder);

    QLabel *innerLabel() const { return m_innerLabel; }

    // Set once the hour grid's redistribution pass has moved the box.
    bool layoutDone() const { return m_layoutDone; }
    void setLayoutDone(bool done) { m_layoutDone = done; }
    void prepareForRedistribution() { m_layoutDone = false; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<SCKEventHolder> m_eventHolder;
    QLabel *m_innerLabel = nullptr;
    bool m_layoutDone = false;
};

} // namespace orvanta
