#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace testing {

// A TCP listener on 127.0.0.1 that accepts connections and never says a word:
// a TLS handshake with it never completes. It counts what it accepts, so it
// also shows whether anybody connected to an address nobody may reach.
class SilentServer : public QTcpServer
{
public:
    SilentServer() { listen(QHostAddress::LocalHost); }
    ~SilentServer() override { dropAll(); }

    int accepted() const { return m_accepted; }
    void dropAll()
    {
        for (const auto &socket : std::as_const(m_sockets))
            socket->abort();
        m_sockets.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (socket->setSocketDescriptor(descriptor)) {
            ++m_accepted;
            m_sockets.push_back(std::move(socket));
        }
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    int m_accepted = 0;
};

} // namespace testing
