// A network in one process for tests and the fuzz target: endpoints on one
// hub reach each other at once and in order, discovery answers at once, and
// a test can make an endpoint vanish (its peers see it disconnect, as after
// a time-out) or hand an endpoint a packet as if a given peer had sent it.
// Deterministic: nothing depends on time or threads.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/net.h"

namespace arbor::test {

class MemoryHub : public std::enable_shared_from_this<MemoryHub> {
 public:
  struct Station {
    std::string address;
    std::deque<NetEvent> events;
    std::vector<std::uint8_t> key, announcement;
    bool alive = true;
    NetPeer next_peer = 1;
    struct Remote {
      Station* station;
      NetPeer peer;  // our peer id at the other end
    };
    std::map<NetPeer, Remote> links;
  };

  Station* Add() {
    stations_.push_back(std::make_unique<Station>());
    Station* s = stations_.back().get();
    s->address = "mem:" + std::to_string(++made_);
    return s;
  }
  Station* Find(const std::string& address) {
    for (auto& s : stations_)
      if (s->alive && s->address == address) return s.get();
    return nullptr;
  }
  // Its peers see it disconnect; it hears nothing more.
  void Vanish(Station* s) {
    if (!s || !s->alive) return;
    for (auto& [peer, remote] : s->links) {
      remote.station->links.erase(remote.peer);
      remote.station->events.push_back({NetEventKind::Disconnected, remote.peer, s->address, {}});
    }
    s->links.clear();
    s->events.clear();
    s->alive = false;
  }
  bool Vanish(const std::string& address) {
    Station* s = Find(address);
    Vanish(s);
    return s != nullptr;
  }
  void Remove(Station* s) {
    Vanish(s);
    std::erase_if(stations_, [&](const auto& p) { return p.get() == s; });
  }
  // A packet at `to` as if `from` had sent it over their connection.
  bool Inject(const std::string& to, const std::string& from, std::vector<std::uint8_t> bytes) {
    Station* s = Find(to);
    if (!s) return false;
    for (auto& [peer, remote] : s->links) {
      if (remote.station->address != from) continue;
      s->events.push_back({NetEventKind::Received, peer, {}, std::move(bytes)});
      return true;
    }
    return false;
  }
  // A discovery answer at `to` from `from`, whatever it asked.
  bool InjectFound(const std::string& to, const std::string& from, std::vector<std::uint8_t> bytes) {
    Station* s = Find(to);
    if (!s) return false;
    s->events.push_back({NetEventKind::Found, 0, from, std::move(bytes)});
    return true;
  }
  const std::vector<std::unique_ptr<Station>>& stations() const { return stations_; }

 private:
  std::vector<std::unique_ptr<Station>> stations_;
  int made_ = 0;
};

class MemoryEndpoint : public NetEndpoint {
 public:
  MemoryEndpoint(std::shared_ptr<MemoryHub> hub) : hub_(std::move(hub)), me_(hub_->Add()) {}
  ~MemoryEndpoint() override { hub_->Remove(me_); }

  std::string Address() const override { return me_->address; }
  NetPeer Connect(const std::string& address) override {
    if (address.empty() || !me_->alive) return 0;
    const NetPeer mine = me_->next_peer++;
    MemoryHub::Station* other = address == me_->address ? nullptr : hub_->Find(address);
    if (!other) {
      me_->events.push_back({NetEventKind::Disconnected, mine, address, {}});
      return mine;
    }
    const NetPeer theirs = other->next_peer++;
    me_->links[mine] = {other, theirs};
    other->links[theirs] = {me_, mine};
    me_->events.push_back({NetEventKind::Connected, mine, other->address, {}});
    other->events.push_back({NetEventKind::Connected, theirs, me_->address, {}});
    return mine;
  }
  bool Send(NetPeer peer, std::span<const std::uint8_t> bytes) override {
    auto link = me_->links.find(peer);
    if (link == me_->links.end() || bytes.empty() || bytes.size() > kNetMaxPacket) return false;
    link->second.station->events.push_back(
        {NetEventKind::Received, link->second.peer, {}, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    ++sent_;
    return true;
  }
  void Disconnect(NetPeer peer) override {
    auto link = me_->links.find(peer);
    if (link == me_->links.end()) return;
    const auto remote = link->second;
    me_->links.erase(link);
    remote.station->links.erase(remote.peer);
    remote.station->events.push_back({NetEventKind::Disconnected, remote.peer, me_->address, {}});
  }
  void Announce(std::span<const std::uint8_t> key, std::span<const std::uint8_t> announcement) override {
    me_->key.assign(key.begin(), key.end());
    me_->announcement.assign(announcement.begin(), announcement.end());
  }
  void Discover(std::span<const std::uint8_t> key) override {
    if (!me_->alive) return;
    for (const auto& s : hub_->stations())
      if (s.get() != me_ && s->alive && !s->announcement.empty() && std::ranges::equal(s->key, key))
        me_->events.push_back({NetEventKind::Found, 0, s->address, s->announcement});
  }
  bool Poll(NetEvent& event) override {
    if (me_->events.empty()) return false;
    event = std::move(me_->events.front());
    me_->events.pop_front();
    return true;
  }

  std::uint64_t sent() const { return sent_; }

 private:
  std::shared_ptr<MemoryHub> hub_;
  MemoryHub::Station* me_;
  std::uint64_t sent_ = 0;
};

// One machine's view of the hub.
class MemoryNetwork : public Network {
 public:
  MemoryNetwork(std::shared_ptr<MemoryHub> hub, std::string own_address)
      : hub_(std::move(hub)), own_address_(std::move(own_address)) {}
  std::unique_ptr<NetEndpoint> Open() override {
    ++opened_;
    if (!available_) return nullptr;
    return std::make_unique<MemoryEndpoint>(hub_);
  }
  std::string OwnAddress() override {
    ++address_asked_;
    return own_address_;
  }

  void set_available(bool available) { available_ = available; }
  void set_own_address(std::string address) { own_address_ = std::move(address); }
  int opened() const { return opened_; }
  int address_asked() const { return address_asked_; }

 private:
  std::shared_ptr<MemoryHub> hub_;
  std::string own_address_;
  bool available_ = true;
  int opened_ = 0;
  int address_asked_ = 0;
};

}  // namespace arbor::test
