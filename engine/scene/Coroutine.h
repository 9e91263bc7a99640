#pragma once
// The coroutine types under one name: the standard header where the library has it, the
// pre-standard one where it does not (the browser build's library).
#if __has_include(<coroutine>)
#include <coroutine>
namespace meadow::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace meadow::coro
#else
#include <experimental/coroutine>
namespace meadow::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace meadow::coro
#endif
