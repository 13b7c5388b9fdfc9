-- The test session's media server has only the stand-in sources the test
-- starts: no sound cards, cameras or Bluetooth devices of the machine.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
