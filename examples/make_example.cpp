// Writes the bundled example program: an image with a main function, global
// variables of the value kinds that need no media, a list, and texts in
// English and Czech. `scripts/run` runs it when no program is given.
#include <fstream>
#include <iostream>

#include "tools/image_writer.h"

using namespace arbor;

namespace {

// Takes the element for digit d to be kDigit0 plus d, so for 0 to 9 the digit elements must run on
// in order.
NodeSpec Digit(int d) { return NodeSpec{.element_id = element::kDigit0 + static_cast<std::uint32_t>(d)}; }

std::vector<std::uint8_t> ExampleImage() {
  ImageWriter w;
  w.AddLanguage(9, 1252);
  w.AddLanguage(5, 1250);
  std::int32_t title = w.AddTextInLanguages({"Hello", "Ahoj"});
  std::int32_t greeting = w.AddTextInLanguages({"Hello, world!", "Ahoj, sv\xECte!"});
  std::int32_t answer = w.AddNumber(42);
  std::int32_t flag = w.AddBoolean(true);
  w.AddTree(Group::Global,
            NodeSpec{.element_id = element::kFunction, .data_group = 3, .data_index = 0, .name = title});
  w.AddTree(Group::Global, NodeSpec{.element_id = element::kText, .data_group = 7, .data_index = greeting});
  w.AddTree(Group::Global, NodeSpec{.element_id = element::kNumber, .data_group = 6, .data_index = answer});
  w.AddTree(Group::Global, NodeSpec{.element_id = element::kBoolean, .data_group = 8, .data_index = flag});
  // A global list with a number child and a size whose literal is spelt digit by digit: Digit(1)
  // then Digit(0) make 10.
  NodeSpec scores{.element_id = element::kList};
  scores.children.push_back(NodeSpec{.element_id = element::kNumber, .data_group = 6, .data_index = answer});
  scores.children.push_back(NodeSpec{.element_id = element::kListSize,
                                     .children = {NodeSpec{.element_id = element::kNumberLiteral,
                                                           .children = {Digit(1), Digit(0)}}}});
  w.AddTree(Group::Global, scores);
  // Besides the global trees, the local and program groups each get one function element.
  w.AddTree(Group::Local, NodeSpec{.element_id = element::kFunction, .data_group = 4, .data_index = 0});
  w.AddTree(Group::Program, NodeSpec{.element_id = element::kFunction});
  return w.Build();
}

// The stream's state after the write tells the caller whether opening or writing failed.
bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example DIRECTORY\n";
    return 2;
  }
  std::string dir = argv[1];
  std::vector<std::uint8_t> image = ExampleImage();
  // The same image is written bare and wrapped as an executable; if the bare file fails, the
  // wrapped one is not attempted.
  if (!Write(dir + "/hello.img", image) || !Write(dir + "/hello.exe", WrapInExecutable(image))) {
    // A wrong argument count exits with 2 and a failed write with 1, so a caller can tell the two
    // apart.
    std::cerr << "make_example: cannot write into " << dir << '\n';
    return 1;
  }
  return 0;
}
