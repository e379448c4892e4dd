#pragma once

#include <memory>

#include <QList>
#include <QObject>

class InformationCenter;
class Processing;
class QQuickView;
class QScreen;
class ShowImage;

// Mirrors the sonar picture onto a second monitor: a top-level view on the
// second screen holding only a display item, for which the pipeline renders a
// picture of its own size. With a single screen it tells the operator and
// stays hidden. The application object creates one per projection request.
// The operator closing the second window (its title bar) ends the projection
// as the display switch would.
class ProjectionScreen : public QObject
{
    Q_OBJECT
public:
    ProjectionScreen(Processing* pipeline, InformationCenter* center, QObject* parent = nullptr);
    ~ProjectionScreen() override;

    // Hides the view; the projection is off.
    void close();
    // The second monitor went away: the projection is stopped through the
    // state model, as the operator would stop it.
    void screenDisconnected();

    QQuickView* view() const { return m_view.get(); }
    ShowImage* item() const { return m_item; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QQuickView> m_view;
    ShowImage* m_item = nullptr;
    QList<QScreen*> m_screens;
    InformationCenter* m_center;
    // close() is under way: the view's close event is ours, not the operator's.
    bool m_closing = false;
};
