// Messages a second between two copies on one machine: two sessions in
// this process, each on its own ENet endpoint on 127.0.0.1, so that the
// figure is the player's (framing, checks, the inbox, ENet's reliable
// channel over loopback UDP) without two processes' scheduling. The
// reference is the bare transport: the same payloads as packets between
// two endpoints, with no session around them.
//
// The sender sends in bursts of 256 while fewer than 2048 of its messages
// are unread, and both sides poll between bursts, as a program's loop and
// ticks do; a message counts when the receiver has read it. (Without the
// window, what the sender queues faster than loopback carries piles up in
// ENet's send queue, whose handling grows with it: the figure would
// measure that pile.) Every wait has a deadline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/net_session.h"
#include "host/net/enet_network.h"

namespace {

using namespace arbor;
using Clock = std::chrono::steady_clock;

constexpr int kBurst = 256;
constexpr int kWindow = 2048;
constexpr auto kLimit = std::chrono::seconds(60);

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The message's payload: `bytes` in all with the 2-byte sender header.
void Append(NetSession& s, std::size_t bytes, int n) {
  s.AppendNumber(n);
  if (bytes > 10) s.AppendText(std::string(bytes - 11, 'x'));
}

double SessionRate(int messages, std::size_t bytes) {
  EnetNetwork network_a, network_b;
  NetSession a(&network_a), b(&network_b);
  const AppId id = AppIdFromCaption("NetBench" + std::to_string(std::rand()));
  for (NetSession* s : {&a, &b}) {
    s->SetAppId(id);
    s->SelectConnection("Internet TCP/IP Connection", "INTERNET TCP/IP CONNECTION");
  }
  a.SetPlayerName("A");
  a.OpenSession("bench");
  b.SetPlayerName("B");
  const auto deadline = Clock::now() + kLimit;
  while (b.SessionList().empty() && Clock::now() < deadline) {
    a.Poll();
    b.Tick();
  }
  b.OpenSession("bench");
  while (b.Settling() && Clock::now() < deadline) {
    a.Poll();
    b.Poll();
  }
  if (!b.joined()) return 0;
  const std::int32_t to = b.OwnSlot();
  int sent = 0, got = 0;
  const auto start = Clock::now();
  while (got < messages && Clock::now() < deadline) {
    for (int i = 0; i < kBurst && sent < messages && sent - got < kWindow; ++i) {
      Append(a, bytes, sent++);
      a.Send(to);
    }
    a.Poll();
    while (b.Receive() >= 0) got += b.ReadNumber() == got;
  }
  return got == messages ? messages / Seconds(start) : 0;
}

double EndpointRate(int messages, std::size_t bytes) {
  EnetNetwork network;
  std::unique_ptr<EnetEndpoint> a = network.OpenEnet(), b = network.OpenEnet();
  if (!a || !b) return 0;
  const NetPeer to = a->Connect("127.0.0.1:" + std::to_string(b->Port()));
  NetEvent e;
  const auto deadline = Clock::now() + kLimit;
  for (bool up = false; !up && Clock::now() < deadline;) {
    while (a->Poll(e)) up |= e.kind == NetEventKind::Connected;
    while (b->Poll(e)) {}
  }
  const std::vector<std::uint8_t> payload(bytes + kNetHeaderBytes + 4, 7);
  int sent = 0, got = 0;
  const auto start = Clock::now();
  while (got < messages && Clock::now() < deadline) {
    for (int i = 0; i < kBurst && sent < messages && sent - got < kWindow; ++i, ++sent) a->Send(to, payload);
    while (a->Poll(e)) {}
    while (b->Poll(e)) got += e.kind == NetEventKind::Received;
  }
  return got == messages ? messages / Seconds(start) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::printf("%d messages, one way, 127.0.0.1\n", messages);
  std::printf("%-8s %14s %14s %12s\n", "payload", "session msg/s", "endpoint pk/s", "session MB/s");
  for (std::size_t bytes : {16, 1024}) {
    const double session = SessionRate(messages, bytes), endpoint = EndpointRate(messages, bytes);
    std::printf("%-8zu %14.0f %14.0f %12.1f\n", bytes, session, endpoint, session * bytes / 1e6);
  }
  return 0;
}
