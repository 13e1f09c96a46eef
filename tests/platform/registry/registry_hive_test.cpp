// The registry stand-in's keys and values in memory and in their file form.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry_hive.h"

namespace {

using qz::registry::ERROR_INVALID_DATA;
using qz::registry::ERROR_SUCCESS;
using qz::registry::Hive;
using qz::registry::ValueType;

TEST(RegistryHive, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  Hive hive;
  ASSERT_TRUE(hive.SetString("HKCU\\Software\\Classes\\CLSID\\{A}", "", "first"));
  // A differently spelled path reaches the same key and value and replaces the text.
  ASSERT_TRUE(hive.SetString("hkcu\\software\\CLASSES\\clsid\\{a}", "", "second"));
  ASSERT_TRUE(hive.SetDword("HKCU\\Software\\Classes\\CLSID\\{A}\\InprocServer32", "Flags", 7));
  std::string text;
  EXPECT_TRUE(hive.GetString("HKCU\\SOFTWARE\\Classes\\CLSID\\{A}", "", &text));
  EXPECT_EQ(text, "second");
  // Value names also match without regard to case.
  EXPECT_EQ(hive.GetValue("hkcu\\software\\classes\\clsid\\{a}\\inprocserver32", "FLAGS")->number, 7u);
  // Keys above a written key exist too, spelled as first written.
  EXPECT_TRUE(hive.KeyExists("HKCU\\Software"));
  EXPECT_EQ(hive.SubKeyNames("hkcu\\software\\classes"), std::vector<std::string>{"CLSID"});
  // Six keys in total: HKCU, Software, Classes, CLSID and {A} as parents, plus InprocServer32.
  EXPECT_EQ(hive.KeyCount(), 6u);
}

TEST(RegistryHive, BadPathsAreRefused) {
  Hive hive;
  // Empty paths, leading or trailing separators and empty components are refused by writes and
  // CreateKey alike, and no part of the path gets created.
  for (const char* path : {"", "\\A", "A\\", "A\\\\B"}) {
    EXPECT_FALSE(hive.SetString(path, "", "x")) << path;
    EXPECT_FALSE(hive.CreateKey(path)) << path;
  }
  EXPECT_EQ(hive.KeyCount(), 0u);
}

TEST(RegistryHive, DeleteTreeTakesEveryKeyBelowAndNoSibling) {
  Hive hive;
  hive.CreateKey("R\\A\\B\\C");
  hive.CreateKey("R\\A-B");  // sorts between "r\a" and "r\a\b"
  hive.CreateKey("R\\AB");
  hive.SetString("R\\A\\D", "x", "y");
  // Deletion matches the path without regard to case and takes the whole subtree, parent-only keys
  // included, but spares names that merely share the prefix.
  EXPECT_TRUE(hive.DeleteTree("r\\a"));
  EXPECT_FALSE(hive.KeyExists("R\\A"));
  EXPECT_FALSE(hive.KeyExists("R\\A\\B\\C"));
  EXPECT_FALSE(hive.KeyExists("R\\A\\D"));
  EXPECT_TRUE(hive.KeyExists("R\\A-B"));
  EXPECT_TRUE(hive.KeyExists("R\\AB"));
  // Deleting a tree that is already gone reports false.
  EXPECT_FALSE(hive.DeleteTree("R\\A"));
  // Only an empty key without keys below goes by DeleteKeyIfEmpty.
  hive.SetString("R\\V", "n", "v");
  // R still has keys below it and R\V holds a value, so both stay; R\AB has neither.
  EXPECT_FALSE(hive.DeleteKeyIfEmpty("R"));
  EXPECT_FALSE(hive.DeleteKeyIfEmpty("R\\V"));
  EXPECT_TRUE(hive.DeleteKeyIfEmpty("R\\AB"));
}

TEST(RegistryHive, FileFormRoundTripsAwkwardTextExactly) {
  Hive hive;
  // Quotes, backslashes, the format's bracket and percent characters, control bytes and multibyte
  // UTF-8 text must all survive the file form.
  const std::string awkward = std::string("quote\" back\\slash ]%\n\t\x01 \xE4\xB8\xAD end");
  hive.SetString("HKCU\\Key ] with % and \x01", awkward, awkward);
  // An empty value name with empty text covers the default value in its emptiest form.
  hive.SetString("HKCU\\Key ] with % and \x01", "", "");
  hive.SetDword("HKCU\\Numbers", "Misc", 0x20191);
  hive.CreateKey("HKCU\\Empty\\Control");
  const std::string text = hive.Serialize();
  // rfind at position 0 checks that the text begins with the header line.
  EXPECT_EQ(text.rfind("QZRegistry 1\n", 0), 0u);
  // A DWORD is written as eight hex digits, zero-padded.
  EXPECT_NE(text.find("\"Misc\"=dword:00020191\n"), std::string::npos);
  Hive back;
  ASSERT_EQ(Hive::Parse(text, &back), ERROR_SUCCESS);
  // Serializing the parsed hive gives the same bytes, so each hive has one file form.
  EXPECT_EQ(back.Serialize(), text);
  std::string value;
  EXPECT_TRUE(back.GetString("HKCU\\Key ] with % and \x01", awkward, &value));
  EXPECT_EQ(value, awkward);
  EXPECT_TRUE(back.KeyExists("HKCU\\Empty\\Control"));
  // Parsing keeps the value's type, and lookups still ignore the case of value names.
  EXPECT_EQ(back.GetValue("HKCU\\Numbers", "misc")->type, ValueType::Dword);
}

TEST(RegistryHive, TextNotWhollyOfTheFormIsRefusedAndChangesNothing) {
  // Each text breaks one rule of the format, and the whole parse must fail.
  const char* cases[] = {
      "QZRegistry 2\n",
      "QZRegistry 1",                          // no newline
      "QZRegistry 1\n@=sz:\"v\"\n",            // a value before any key
      "QZRegistry 1\n[A]\n@=sz:\"v\n",         // unterminated text
      "QZRegistry 1\n[A]\n@=sz:\"v\"x\n",      // trailing bytes
      "QZRegistry 1\n[A]\n@=dword:123\n",      // short number
      "QZRegistry 1\n[A]\n@=dword:0000000G\n",
      "QZRegistry 1\n[A]\n@=bin:00\n",
      "QZRegistry 1\n[A]\n\"n\"=sz:\"\\q\"\n",  // unknown escape
      "QZRegistry 1\n[A%4]\n",                 // short escape
      "QZRegistry 1\n[A\\\\B]\n",              // empty name
      "QZRegistry 1\n[A]B]\n",
      "QZRegistry 1\n[]\n",
  };
  for (const char* text : cases) {
    Hive hive;
    hive.SetString("Kept", "", "yes");
    EXPECT_EQ(Hive::Parse(text, &hive), ERROR_INVALID_DATA) << text;
    // The target's earlier key survives every failed parse, so a failure leaves the target as it
    // was.
    EXPECT_TRUE(hive.GetString("Kept", "", nullptr)) << text;
  }
  Hive empty;
  // Empty text, with no header at all, is accepted as a hive with no keys.
  EXPECT_EQ(Hive::Parse("", &empty), ERROR_SUCCESS);
  EXPECT_EQ(empty.KeyCount(), 0u);
}

}  // namespace
