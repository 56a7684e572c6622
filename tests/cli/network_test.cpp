// Copies of a program meeting over the network: headless `arbor run`
// processes with ticks on the clock, on this machine. The programs measure
// with PreciseTime (a clock all processes share) and print what they saw;
// every loop in them is bounded in rounds and by --ticks, and every wait
// here has a deadline. Each test's programs get a caption of their own (the
// test's name and this process), so tests running at once never meet.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/net/net_address.h"
#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::ArborProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Ticks are 60 ms; a member re-reads the session values every 37 ticks.
constexpr double kValueDelayLimit = 37 * 0.060 + 0.100;
constexpr int kMessages = 10000;

std::string Caption(const std::string& what) { return "Net" + what + std::to_string(getpid()); }

// The program source with each `$NAME` replaced.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values)
    for (std::size_t at; (at = text.find("$" + name)) != std::string::npos;) text.replace(at, name.size() + 1, value);
  return text;
}

// A program's lines "word value ...": the first number after `word`.
double Stamp(const std::string& out, const std::string& word) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(word + " ", 0) != 0) continue;
    return std::stod(line.substr(word.size() + 1));
  }
  ADD_FAILURE() << "no line '" << word << "' in:\n" << out;
  return 0;
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Source lines moved one level deeper.
std::string Indent(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out += "    " + line + "\n";
  return out;
}

// The loops the programs share: `$NAME` with the condition that ends them
// (besides the round limit), one tick a round.
const char* const kDeclarations = R"(global
  NumberVariable i = 0
  NumberVariable s = 0
  NumberVariable heard = 0
  NumberVariable expect = 0
  NumberVariable bad = 0
  NumberVariable seen = 0
  TextVariable got = ""

)";

// Waits (at most 500 ticks) for $WANT messages, counting them in `heard`.
const char* const kHear = R"(    NumberVariable heard
      0
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        And
          NumLess
            NumberVariable heard
            $WANT
          NumLess
            NumberVariable i
            500
      LoopBody
        NumberVariable s
          SendMessage
        IfElse
          IfCondition
            NumNotEqual
              NumberVariable s
              -1
          ThenBranch
            NumberVariable heard
              Increment
                NumberVariable heard
            ConsoleWrite
              Concat
                "heard "
                MessageText
                "\n"
          ElseBranch
            NumberVariable i
              Increment
                NumberVariable i
            WaitCommand
              1
)";

// Reads messages (at most 500 ticks) until one is the text $UNTIL.
const char* const kHearUntil = R"(    TextVariable got
      ""
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        And
          Not
            TextEqual
              TextVariable got
              "$UNTIL"
          NumLess
            NumberVariable i
            500
      LoopBody
        NumberVariable s
          SendMessage
        IfElse
          IfCondition
            NumNotEqual
              NumberVariable s
              -1
          ThenBranch
            TextVariable got
              MessageText
            ConsoleWrite
              Concat
                "heard "
                TextVariable got
                "\n"
          ElseBranch
            NumberVariable i
              Increment
                NumberVariable i
            WaitCommand
              1
)";

// Looks (at most 100 ticks) until the session list is not empty.
const char* const kFind = R"(    ConsoleWrite
      Concat
        "looking "
        NumToText
          PreciseTime
        "\n"
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        And
          TextEqual
            SessionList
            ""
          NumLess
            NumberVariable i
            100
      LoopBody
        NumberVariable i
          Increment
            NumberVariable i
        WaitCommand
          1
    ConsoleWrite
      Concat
        "found "
        NumToText
          PreciseTime
        " ["
        SessionList
        "]\n"
)";

const char* const kRole = R"(    IfElse
      IfCondition
        IsHost
      ThenBranch
        ConsoleWrite
          "$WHAT host\n"
      ElseBranch
        ConsoleWrite
          "$WHAT member\n"
)";

std::string Hear(int want) { return Fill(kHear, {{"WANT", std::to_string(want)}}); }
std::string HearUntil(const std::string& text) { return Fill(kHearUntil, {{"UNTIL", text}}); }
std::string Role(const std::string& what) { return Fill(kRole, {{"WHAT", what}}); }

std::string Program(const std::string& caption, const std::string& body) {
  return std::string(kDeclarations) + "function " + caption + "\n  do\n    ConsoleMode\n      True\n" +
         "    Connection\n      \"TCP/IP\"\n" + body;
}

// Creates "game", waits for a hello, sets a session value, sends
// `kMessages` numbered messages and waits for the joiner's verdict.
std::string HostProgram(const std::string& caption) {
  return Program(caption, R"(    PlayerName
      "host"
    Session
      "game"
    ConsoleWrite
      Concat
        "created "
        NumToText
          PreciseTime
        "\n"
)" + Role("created as") + Hear(1) +
                              R"(    SessionValue0
      1234
    ConsoleWrite
      Concat
        "valueset "
        NumToText
          PreciseTime
        "\n"
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          $COUNT
      LoopBody
        MessageNumber
          NumberVariable i
        SendMessage
        NumberVariable i
          Increment
            NumberVariable i
)" + Hear(1));
}

// Finds and joins "game", says hello, checks that the numbers come in
// order and notes when the session value arrives.
std::string JoinerProgram(const std::string& caption) {
  return Program(caption, R"(    PlayerName
      "guest"
)" + std::string(kFind) +
                              R"(    Session
      "game"
)" + Role("joined as") +
                              R"(    MessageText
      "hello"
    SendMessage
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        And
          Or
            NumLess
              NumberVariable expect
              $COUNT
            NumEqual
              NumberVariable seen
              0
          NumLess
            NumberVariable i
            600
      LoopBody
        IfElse
          IfCondition
            And
              NumEqual
                NumberVariable seen
                0
              NumEqual
                SessionValue0
                1234
          ThenBranch
            NumberVariable seen
              1
            ConsoleWrite
              Concat
                "valueseen "
                NumToText
                  PreciseTime
                "\n"
        NumberVariable s
          SendMessage
        IfElse
          IfCondition
            NumNotEqual
              NumberVariable s
              -1
          ThenBranch
            IfElse
              IfCondition
                NumEqual
                  MessageNumber
                  NumberVariable expect
              ThenBranch
                NumberVariable expect
                  Increment
                    NumberVariable expect
              ElseBranch
                NumberVariable bad
                  Increment
                    NumberVariable bad
          ElseBranch
            NumberVariable i
              Increment
                NumberVariable i
            WaitCommand
              1
    ConsoleWrite
      Concat
        "received "
        NumToText
          NumberVariable expect
        " bad "
        NumToText
          NumberVariable bad
        "\n"
    MessageText
      "done"
    SendMessage
)");
}

// A program of another caption: looks for sessions for a second, then
// creates its own "game".
std::string StrangerProgram(const std::string& caption) {
  return Program(caption, R"(    NumberVariable i
      0
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable i
          20
      LoopBody
        NumberVariable i
          Increment
            NumberVariable i
        IfElse
          IfCondition
            Not
              TextEqual
                SessionList
                ""
          ThenBranch
            NumberVariable seen
              1
        WaitCommand
          1
    ConsoleWrite
      Concat
        "sessions seen "
        NumToText
          NumberVariable seen
        "\n"
    Session
      "game"
)" + Role("own game as"));
}

class NetworkRuns : public ::testing::Test {
 protected:
  std::unique_ptr<ArborProcess> Start(const std::string& name, const std::string& source, int ticks = 1500) {
    const std::string path = dir_.Write(name + ".arb", std::vector<std::uint8_t>(source.begin(), source.end()));
    return std::make_unique<ArborProcess>(
        std::vector<std::string>{"run", path, "--headless", "--realtime", "--ticks", std::to_string(ticks)});
  }
  void Migrate(bool vanish);
  std::string Source(const std::string& program) { return Fill(program, {{"COUNT", std::to_string(kMessages)}}); }
  test::TempDir dir_;
};

// Two copies find each other, move 10,000 messages in order and share a
// session value; a program of another caption meanwhile sees nothing.
TEST_F(NetworkRuns, TwoCopiesFindEachOtherAndExchangeMessagesInOrder) {
  const std::string caption = Caption("Pair");
  const auto deadline = Clock::now() + 60s;
  auto host = Start("host", Source(HostProgram(caption)));
  ASSERT_TRUE(host->WaitFor("created as host", Clock::now() + 10s)) << host->Out();
  auto joiner = Start("joiner", Source(JoinerProgram(caption)));
  auto stranger = Start("stranger", StrangerProgram(Caption("Other")));
  const test::RunResult j = joiner->Wait(deadline), h = host->Wait(deadline), o = stranger->Wait(deadline);
  ASSERT_EQ(j.exit_code, 0) << j.err;
  ASSERT_EQ(h.exit_code, 0) << h.err;
  EXPECT_TRUE(Has(j.out, "[game]")) << j.out;
  EXPECT_TRUE(Has(j.out, "joined as member")) << j.out;
  // Found within a second of looking (or of the session's creation).
  const double found = Stamp(j.out, "found") - std::max(Stamp(j.out, "looking"), Stamp(h.out, "created"));
  EXPECT_LT(found, 1.0) << j.out;
  EXPECT_TRUE(Has(h.out, "heard hello")) << h.out;
  EXPECT_TRUE(Has(j.out, "received " + std::to_string(kMessages) + " bad 0")) << j.out;
  EXPECT_TRUE(Has(h.out, "heard done")) << h.out;
  const double delay = Stamp(j.out, "valueseen") - Stamp(h.out, "valueset");
  EXPECT_GE(delay, 0) << "PreciseTime is not one clock for both";
  EXPECT_LT(delay, kValueDelayLimit);
  RecordProperty("discovery_s", std::to_string(found));
  RecordProperty("value_delay_s", std::to_string(delay));
  std::printf("discovery %.3f s, value after %.3f s\n", found, delay);
  // Another caption: no session seen, and its "game" is its own.
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_TRUE(Has(o.out, "sessions seen 0")) << o.out;
  EXPECT_TRUE(Has(o.out, "own game as host")) << o.out;
}

// PreciseTime is the clock of this test too: the processes' stamps fall
// between the test's own readings before and after them.
TEST_F(NetworkRuns, PreciseTimeIsOneClockForAllProcesses) {
  const double before = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  const test::RunResult r = Start("clock", "function Clock\n  do\n    ConsoleMode\n      True\n    ConsoleWrite\n"
                                           "      Concat\n        \"now \"\n        NumToText\n          PreciseTime\n"
                                           "        \"\\n\"\n",
                                  3)
                                ->Wait(Clock::now() + 20s);
  const double after = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const double stamp = Stamp(r.out, "now");
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

// The first free ports of the range are where copies look for each other
// on one machine; with all of them taken the copies bind other ports and
// still meet.
TEST_F(NetworkRuns, CopiesMeetWhenThePortRangeIsTaken) {
  std::vector<int> held;
  for (int i = 0; i < kEndpointPorts; ++i) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(kFirstEndpointPort + i));
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) held.push_back(fd);
    else if (fd >= 0) close(fd);
  }
  const std::string caption = Caption("Off");
  const auto deadline = Clock::now() + 40s;
  const std::string host_source = Program(caption, R"(    PlayerName
      "host"
    Session
      "game"
)" + Role("created as") + Hear(1));
  const std::string joiner_source = Program(caption, R"(    PlayerName
      "guest"
)" + std::string(kFind) + R"(    Session
      "game"
)" + Role("joined as") + R"(    MessageText
      "hello"
    SendMessage
)");
  auto host = Start("host", host_source, 600);
  ASSERT_TRUE(host->WaitFor("created as host", Clock::now() + 10s)) << host->Out();
  const test::RunResult j = Start("joiner", joiner_source, 600)->Wait(deadline);
  const test::RunResult h = host->Wait(deadline);
  for (int fd : held) close(fd);
  EXPECT_TRUE(Has(j.out, "[game]")) << j.out;
  EXPECT_TRUE(Has(j.out, "joined as member")) << j.out;
  EXPECT_TRUE(Has(h.out, "heard hello")) << h.out;
}

// Three copies; the host leaves (or vanishes, to be timed out), the copy
// that joined first takes over and the session goes on: its values, its
// messages, and a fourth copy that finds and joins it afterwards.
void NetworkRuns::Migrate(bool vanish) {
  const std::string caption = Caption(vanish ? "Vanish" : "Migrate");
  const auto deadline = Clock::now() + 90s;
  // The first host: waits for two hellos, sets value 1 and leaves after
  // more than one refresh.
  const std::string alpha = Program(caption, R"(    PlayerName
      "alpha"
    Session
      "game"
)" + Role("created as") + Hear(2) + R"(    SessionValue1
      111
    ConsoleWrite
      Concat
        "set111 "
        NumToText
          PreciseTime
        "\n"
    WaitCommand
      45
)");
  // The members: they read no message until the host has gone, so the
  // value comes by the refresh. The new host sets value 2, waits for the
  // late joiner's message (after the hellos it had not read) and welcomes
  // it; the other member sees value 2 and hears both.
  const std::string member = R"(    PlayerName
      "$NAME"
)" + std::string(kFind) + R"(    Session
      "game"
)" + Role("joined as") + R"(    MessageText
      "hello"
    SendMessage
    NumberVariable i
      0
    WhileLoop
      WhileCondition
        And
          Not
            IsHost
          NumNotEqual
            TextFind
              "alpha"
              PlayerList
            -1
          NumLess
            NumberVariable i
            1000
      LoopBody
        IfElse
          IfCondition
            And
              NumEqual
                NumberVariable seen
                0
              NumEqual
                SessionValue1
                111
          ThenBranch
            NumberVariable seen
              1
            ConsoleWrite
              Concat
                "seen111 "
                NumToText
                  PreciseTime
                "\n"
        NumberVariable i
          Increment
            NumberVariable i
        WaitCommand
          1
)" + Role("migrated as") + R"(    ConsoleWrite
      Concat
        "noticed "
        NumToText
          PreciseTime
        "\n"
    IfElse
      IfCondition
        IsHost
      ThenBranch
        SessionValue2
          222
        ConsoleWrite
          Concat
            "set222 "
            NumToText
              PreciseTime
            "\n"
)" + Indent(HearUntil("delta")) + R"(        MessageText
          "welcome"
        SendMessage
        WaitCommand
          20
      ElseBranch
        NumberVariable seen
          0
        NumberVariable i
          0
        WhileLoop
          WhileCondition
            And
              NumNotEqual
                SessionValue2
                222
              NumLess
                NumberVariable i
                200
          LoopBody
            NumberVariable i
              Increment
                NumberVariable i
            WaitCommand
              1
        ConsoleWrite
          Concat
            "seen222 "
            NumToText
              PreciseTime
            "\n"
)" + Indent(Hear(2));
  const std::string delta = Program(caption, R"(    PlayerName
      "delta"
)" + std::string(kFind) + R"(    Session
      "game"
)" + Role("joined as") + R"(    ConsoleWrite
      Concat
        "values "
        NumToText
          SessionValue1
        " "
        NumToText
          SessionValue2
        " players "
        PlayerList
        "\n"
    MessageText
      "delta"
    SendMessage
)" + Hear(1));

  auto a = Start("alpha", alpha);
  ASSERT_TRUE(a->WaitFor("created as host", Clock::now() + 10s)) << a->Out();
  auto b = Start("bravo", Program(caption, Fill(member, {{"NAME", "bravo"}})));
  ASSERT_TRUE(b->WaitFor("joined as member", Clock::now() + 10s)) << b->Out();
  auto c = Start("charlie", Program(caption, Fill(member, {{"NAME", "charlie"}})));
  ASSERT_TRUE(c->WaitFor("joined as member", Clock::now() + 10s)) << c->Out();
  if (vanish) {
    ASSERT_TRUE(b->WaitFor("seen111", Clock::now() + 15s)) << b->Out();
    ASSERT_TRUE(c->WaitFor("seen111", Clock::now() + 15s)) << c->Out();
    a->Kill();
  }
  test::RunResult ra = a->Wait(deadline);
  if (vanish) ra.exit_code = 0;
  ASSERT_TRUE(b->WaitFor("migrated as", Clock::now() + 15s)) << b->Out();
  ASSERT_TRUE(c->WaitFor("migrated as", Clock::now() + 15s)) << c->Out();
  auto d = Start("delta", delta);
  const test::RunResult rd = d->Wait(deadline), rb = b->Wait(deadline), rc = c->Wait(deadline);

  EXPECT_EQ(ra.exit_code, 0) << ra.err;
  // The value set by the first host reached both members by the refresh.
  for (const test::RunResult* r : {&rb, &rc}) {
    const double delay = Stamp(r->out, "seen111") - Stamp(ra.out, "set111");
    EXPECT_GE(delay, 0);
    EXPECT_LT(delay, kValueDelayLimit) << r->out;
    std::printf("value by the refresh after %.3f s\n", delay);
  }
  // Bravo joined first: it is the host now, charlie is not.
  EXPECT_TRUE(Has(rb.out, "migrated as host")) << rb.out;
  EXPECT_TRUE(Has(rc.out, "migrated as member")) << rc.out;
  // From when charlie knew the new host: a vanished one is missed by each
  // copy after its own time-out.
  const double delay = Stamp(rc.out, "seen222") - std::max(Stamp(rb.out, "set222"), Stamp(rc.out, "noticed"));
  EXPECT_LT(delay, kValueDelayLimit) << rc.out;
  std::printf("the new host's value after %.3f s\n", delay);
  // The late copy found the session under its new host, with its values.
  EXPECT_TRUE(Has(rd.out, "[game]")) << rd.out;
  EXPECT_TRUE(Has(rd.out, "joined as member")) << rd.out;
  EXPECT_TRUE(Has(rd.out, "values 111 222 players ")) << rd.out;
  for (const char* name : {"bravo", "charlie", "delta"}) EXPECT_TRUE(Has(rd.out, name)) << rd.out << rc.out << rc.exit_code << rc.err;
  EXPECT_FALSE(Has(rd.out, "alpha")) << rd.out;
  EXPECT_TRUE(Has(rd.out, "heard welcome")) << rd.out;
  EXPECT_TRUE(Has(rb.out, "heard delta")) << rb.out;
  EXPECT_TRUE(Has(rc.out, "heard delta")) << rc.out;
  EXPECT_TRUE(Has(rc.out, "heard welcome")) << rc.out;
}

TEST_F(NetworkRuns, TheSessionOutlivesItsHost) { Migrate(false); }
TEST_F(NetworkRuns, TheSessionOutlivesAHostThatVanishes) { Migrate(true); }

}  // namespace
}  // namespace arbor
