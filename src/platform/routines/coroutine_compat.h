// The one place that includes the standard coroutine header. Emscripten's libc++ (clang 14) ships
// only <experimental/coroutine>, so code names coroutine types through tall::coro instead.
#pragma once

// TALL_EXPERIMENTAL_COROUTINE forces the experimental header, to check the web build's path with a
// desktop clang and libc++.
#if __has_include(<coroutine>) && !defined(TALL_EXPERIMENTAL_COROUTINE)
#include <coroutine>
namespace tall::coro {
template <class Promise = void>
using coroutine_handle = std::coroutine_handle<Promise>;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace tall::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace tall::coro {
template <class Promise = void>
using coroutine_handle = std::experimental::coroutine_handle<Promise>;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tall::coro
#else
#error "this compiler's standard library has no coroutine header"
#endif
