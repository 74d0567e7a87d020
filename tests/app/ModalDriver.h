#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

// Acts on the next modal dialog of type T once it shows, for the lifetime of the driver;
// a test that expects no dialog can check fired() stays false.
template <class T>
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(T *)> action)
        : m_timer(std::make_unique<QTimer>())
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, action] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                m_timer->stop();
                m_fired = true;
                action(dialog);
            }
        });
        m_timer->start();
    }
    bool fired() const { return m_fired; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_fired = false;
};
