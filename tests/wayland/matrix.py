"""What the show must do on every compositor, as test cases each compositor's
script takes on, all on one compositor a script (started once, in setUpClass):

    class OnKWin(matrix.Seen, matrix.Input, unittest.TestCase):
        @classmethod
        def compositor(cls, stack):
            return stack.enter_context(compositors.KWin(800, 600))

Seen: the show full screen with its title card pixel for pixel as on X, a
second copy ending at once, SIGTERM ending it with status 0. Input: a key and
a click each end it with status 0, skipped with the compositor's reason
(input_missing()) where a test cannot send them. Idle: an idle timeout of the
test's own (idle_watch) fires without the show and not while it is seen.
"""

import contextlib
import os
import signal

import compositors
import shows

ZARVO = compositors.harness.binary()


class OnOne:
    """One compositor for every test of the class."""

    @classmethod
    def setUpClass(cls):
        cls._stack = contextlib.ExitStack()
        try:
            cls.c = cls.compositor(cls._stack)
        except BaseException:
            cls._stack.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls._stack.close()

    def start_show(self):
        """The show started; (it, its title card's screenshot)."""
        show = self.c.start(ZARVO, {"DISPLAY": None})
        title = self.c.wait_for_screen(shows.has_title, 20)
        self.assertIsNotNone(title, "no title card: %s" % (self.c.output(show),))
        return show, title

    def assert_ended(self, show, deadline=5):
        """It ends with status 0 within deadline seconds, saying nothing; the
        next test waits for its picture to go."""
        self.assertEqual(self.c.wait_exit(show, deadline), 0, self.c.output(show))
        self.assertEqual(self.c.output(show), ("", ""))
        gone = self.c.wait_for_screen(lambda s: not shows.has_title(s), 10)
        self.assertIsNotNone(gone, "the title card stayed after the show ended")


class Seen(OnOne):
    def test_full_screen_with_the_title_as_on_x_and_sigterm_ends_it(self):
        width, height, _ = self.c.screenshot()
        on_x = shows.x_title(ZARVO, width, height)
        show, title = self.start_show()
        # Every pixel of the output the X show's, which fills its screen.
        count, first = shows.differences(title, on_x)
        self.assertEqual(count, 0, "title card unlike X's: %s" % first)
        os.kill(show.pid, signal.SIGTERM)
        self.assert_ended(show)

    def test_a_second_copy_ends_at_once_and_the_first_goes_on(self):
        first, _ = self.start_show()
        second = self.c.start(ZARVO, {"DISPLAY": None})
        self.assertEqual(self.c.wait_exit(second, 5), 0)
        self.assertEqual(self.c.output(second), ("", ""))
        self.assertIsNone(first.poll(), "the first copy stopped: %s" % (self.c.output(first),))
        os.kill(first.pid, signal.SIGTERM)
        self.assert_ended(first)


class Input(OnOne):
    def test_a_key_and_a_click_each_end_it(self):
        missing = getattr(self.c, "input_missing", lambda: None)()
        if missing:
            self.skipTest(missing)
        for way in ("key", "click"):
            with self.subTest(way=way):
                show, _ = self.start_show()
                getattr(self.c, way)()
                self.assert_ended(show)


class Idle(OnOne):
    TIMEOUT_MS = 1000

    def test_an_idle_timeout_fires_without_the_show_and_not_while_it_is_seen(self):
        with self.c.idle_timeout(self.TIMEOUT_MS) as alone:
            self.assertTrue(alone.went_idle(10), "no idle without the show: the test cannot tell")
        show, _ = self.start_show()
        with self.c.idle_timeout(self.TIMEOUT_MS) as watched:
            # Three times the timeout, with the show on screen all along.
            self.assertFalse(watched.went_idle(3 * self.TIMEOUT_MS / 1000),
                             "the seat went idle under the show")
            self.assertIsNone(show.poll(), "the show ended: %s" % (self.c.output(show),))
            os.kill(show.pid, signal.SIGTERM)
            self.assert_ended(show)
            # The show gone, so is what held idling off.
            self.assertTrue(watched.went_idle(10), "still no idle once the show ended")
