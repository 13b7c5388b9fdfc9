"""Bounded waits on conditions. Nothing in the harness sleeps for a fixed time
to let something happen; it polls a predicate until it holds or time runs out."""
import time


class WaitTimeout(AssertionError):
    """A condition did not come true in time. It is an AssertionError so that a
    scenario waiting on the behaviour it checks reports a failure, not an error."""


def wait_for(predicate, timeout=15.0, interval=0.05, what=None):
    """Polls `predicate` until it returns a truthy value and returns that value.

    Raises WaitTimeout after `timeout` seconds. `what` (a text, or a callable
    giving one) describes the condition, and the last state seen, in the error.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            desc = what() if callable(what) else what
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for "
                              f"{desc or getattr(predicate, '__name__', 'condition')}")
        time.sleep(interval)


def holds_for(predicate, duration, interval=0.05, what=None):
    """Checks that `predicate` stays true for `duration` seconds (an assertion
    over time, e.g. "the title does not change"). Raises AssertionError on the
    first poll where it is false."""
    deadline = time.monotonic() + duration
    while True:
        if not predicate():
            desc = what() if callable(what) else what
            raise AssertionError(f"condition stopped holding: "
                                 f"{desc or getattr(predicate, '__name__', 'condition')}")
        if time.monotonic() >= deadline:
            return
        time.sleep(interval)
