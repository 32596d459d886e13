/*
 * IUserInfo adds nine numbered set and get pairs to the IInfo record. CUserInfo builds them from
 * one macro per number, so pair k reads and writes slot k-1 of a single array of fixed texts. Each
 * setter returns the same pointer its getter would give.
 */
#pragma once
// The user record: the style word and nine short texts. Only the style is
// persisted; the texts live in memory and are set and read by number.
#include "info/fixed_text.h"
#include "info/info.h"

namespace marrowby {

class IUserInfo : public IInfo {
 public:
  virtual const char16_t* SetUserText1(const char16_t* text) = 0;
  virtual const char16_t* GetUserText1() const = 0;
  virtual const char16_t* SetUserText2(const char16_t* text) = 0;
  virtual const char16_t* GetUserText2() const = 0;
  virtual const char16_t* SetUserText3(const char16_t* text) = 0;
  virtual const char16_t* GetUserText3() const = 0;
  virtual const char16_t* SetUserText4(const char16_t* text) = 0;
  virtual const char16_t* GetUserText4() const = 0;
  virtual const char16_t* SetUserText5(const char16_t* text) = 0;
  virtual const char16_t* GetUserText5() const = 0;
  virtual const char16_t* SetUserText6(const char16_t* text) = 0;
  virtual const char16_t* GetUserText6() const = 0;
  virtual const char16_t* SetUserText7(const char16_t* text) = 0;
  virtual const char16_t* GetUserText7() const = 0;
  virtual const char16_t* SetUserText8(const char16_t* text) = 0;
  virtual const char16_t* GetUserText8() const = 0;
  virtual const char16_t* SetUserText9(const char16_t* text) = 0;
  virtual const char16_t* GetUserText9() const = 0;
};

class CUserInfo final : public IUserInfo {
 public:
  CUserInfo() = default;
  // Copying and assignment are member-wise, so each of the nine slots is copied with XFixedText's
  // own copy.
  CUserInfo(const CUserInfo&) = default;
  CUserInfo& operator=(const CUserInfo&) = default;

// k is pasted into both method names and used as the index k - 1, so it must be a literal from 1
// to 9 to stay inside texts_. For example, MARROWBY_USER_TEXT(3) defines SetUserText3 and
// GetUserText3 on texts_[2].
#define MARROWBY_USER_TEXT(k)                                                          \
  const char16_t* SetUserText##k(const char16_t* text) override {                   \
    return texts_[k - 1].Assign(text).Get();                                           \
  }                                                                                    \
  const char16_t* GetUserText##k() const override { return texts_[k - 1].Get(); }
  MARROWBY_USER_TEXT(1)
  MARROWBY_USER_TEXT(2)
  MARROWBY_USER_TEXT(3)
  MARROWBY_USER_TEXT(4)
  MARROWBY_USER_TEXT(5)
  MARROWBY_USER_TEXT(6)
  MARROWBY_USER_TEXT(7)
  MARROWBY_USER_TEXT(8)
  MARROWBY_USER_TEXT(9)
#undef MARROWBY_USER_TEXT

 private:
  // Slot k-1 backs SetUserTextk and GetUserTextk, and no other shown code touches these slots.
  XFixedText<33> texts_[9];
};

}  // namespace marrowby
