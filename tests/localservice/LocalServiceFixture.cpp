/*
 * Prepares a running local service for each test. SetUp generates an account of 12 documents, 3
 * collections and 5 contacts, starts the service, builds an HTTP client for its port and takes an
 * access token. TearDown drops the client before stopping the service. The helpers add the token
 * and a version header to client requests, open raw sockets for bytes the client would not send,
 * and read XML answers with pugixml. reconnect reads the service's port, so it only works after
 * start.
 */
#include "LocalServiceFixture.h"

#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::test {

void LocalServiceFixture::SetUp()
{
    generate(12, 3, 5);
    QString error;
    // Port 0 is requested. reconnect then takes whatever port the service reports.
    ASSERT_TRUE(m_service.start(0, &error)) << error.toStdString();
    reconnect();
    m_token = m_service.issueAccessToken().toStdString();
}

void LocalServiceFixture::reconnect()
{
    // The client keeps its connection alive and times reads out after 10 seconds. After the
    // service drops a connection, tests call reconnect for a fresh client.
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_service.port());
    m_client->set_read_timeout(10);
    m_client->set_keep_alive(true);
    m_client->set_tcp_nodelay(true);
}

int LocalServiceFixture::connectRaw() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_service.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor is returned only when connect succeeds. A socket that failed to connect is
    // closed, and both failures give -1.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

LocalServiceFixture::Flood
LocalServiceFixture::sendUntilAnswered(const std::string& head, const std::string& piece, size_t bound) const
{
    Flood flood;
    const int fd = connectRaw();
    if (fd < 0)
        return flood;
    // The reader drains everything available without blocking. It reports an answer when the
    // service closed (recv gives 0) or when an answer head, ended by an empty line, arrived.
    const auto receive = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            flood.received.append(buffer, size_t(n));
        return n == 0 || flood.received.find("\r\n\r\n") != std::string::npos;
    };
    // What is sent is the head, then the piece over and over, as one stream of bytes.
    const std::string first = head + piece;
    // At first, head plus piece is sent from position at. Once that is all out, at wraps to 0 and
    // only piece repeats. For example, a 10-byte head and a 4-byte piece send 14 bytes, then
    // 4-byte repeats.
    size_t at = 0; // in the piece (or in `first`, before it went out)
    bool inFirst = true;
    // The bound is checked before each send, so the last send can go past bound by up to one
    // chunk.
    while (!flood.answered && flood.sent < bound) {
        const std::string& from = inFirst ? first : piece;
        const ssize_t n = ::send(fd, from.data() + at, from.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            flood.sent += size_t(n);
            at += size_t(n);
            if (at == from.size()) {
                at = 0;
                inFirst = false;
            }
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            flood.answered = waitUntil(receive, 5000); // the service closed: its answer is there
        }
        flood.answered = flood.answered || receive();
    }
    ::close(fd);
    return flood;
}

void LocalServiceFixture::TearDown()
{
    // The client is reset first, so its kept-alive connection closes while the service is still
    // running.
    m_client.reset();
    m_service.stop();
}

void LocalServiceFixture::generate(int documents, int collections, int contacts)
{
    localservice::GenerateOptions options;
    options.documents = documents;
    options.collections = collections;
    options.contacts = contacts;
    m_service.generate(options);
}

httplib::Headers LocalServiceFixture::auth(httplib::Headers extra) const
{
    // Headers is a multimap, so an Authorization already in extra is kept alongside this one, not
    // replaced.
    extra.emplace("Authorization", "Bearer " + m_token);
    extra.emplace("GData-Version", "3");
    return extra;
}

httplib::Result LocalServiceFixture::get(const std::string& path, httplib::Headers extra)
{
    return m_client->Get(path, auth(std::move(extra)));
}

httplib::Result LocalServiceFixture::send(const char* method, const std::string& path,
                                          const std::string& body, httplib::Headers extra,
                                          const char* contentType)
{
    const httplib::Headers headers = auth(std::move(extra));
    if (std::strcmp(method, "POST") == 0)
        return m_client->Post(path, headers, body, contentType);
    if (std::strcmp(method, "PUT") == 0)
        return m_client->Put(path, headers, body, contentType);
    // Any method other than POST or PUT is sent as DELETE.
    return m_client->Delete(path, headers, body, contentType);
}

std::string LocalServiceFixture::local(const std::string& url) const
{
    const std::string base = m_service.baseUrl().toStdString();
    // The base is removed only when the URL starts with it. Any other URL comes back unchanged.
    return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
}

pugi::xml_document LocalServiceFixture::parse(const std::string& body)
{
    pugi::xml_document doc;
    // A failed parse is recorded as a test failure with the first 300 characters, and the empty
    // document is still returned.
    EXPECT_TRUE(doc.load_buffer(body.data(), body.size())) << body.substr(0, 300);
    return doc;
}

std::string LocalServiceFixture::linkHref(const pugi::xml_node& parent, const char* rel)
{
    // Returns the href of the first link with that rel, or an empty string when there is none.
    for (pugi::xml_node l : parent.children("link")) {
        if (std::strcmp(l.attribute("rel").value(), rel) == 0)
            return l.attribute("href").value();
    }
    return {};
}

int LocalServiceFixture::count(const pugi::xml_node& parent, const char* name)
{
    int n = 0;
    for ([[maybe_unused]] pugi::xml_node c : parent.children(name))
        ++n;
    return n;
}

} // namespace tavrel::test
