-- A fresh process reopens the saved session and compares Selvane's parameters (as the plug-in
-- reports them and as Ardour's controls hold them) and the chosen program with what was saved.
dofile (os.getenv ("SELVANE_ARDOUR_DIR") .. "/common.lua")
AudioEngine:set_backend ("None (Dummy)", "", ""):set_device_name ("Pink Noise")
assert (load_session (SESS_DIR, SESS_NAME), "load_session failed")
local tr = Session:route_by_name ("Vox"):to_track ()
local proc, pi, p = find_selvane (tr)
assert (proc, "Selvane not found in the reopened session")

-- Let the engine run some blocks first: the host hands its queued changes over with them.
ARDOUR.LuaAPI.usleep (500000)

local compared, bad = 0, 0
for line in io.lines (STATE) do
  local i, val, label = line:match ("^(%d+)\t([^\t]+)\t(.*)$")
  if i then
    i = tonumber (i); val = tonumber (val)
    local now = ARDOUR.LuaAPI.get_plugin_insert_param (pi, i, true)
    local ac = pi:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    local ctl = ac:isnil () and -1 or ac:get_value ()
    local ok = math.abs (now - val) < 1e-5 and math.abs (ctl - val) < 1e-5
    compared = compared + 1
    if not ok then bad = bad + 1 end
    print (string.format ("  %-18s saved %.6f plugin %.6f control %.6f %s", label, val, now, ctl, ok and "" or "<-- MISMATCH"))
  else
    local uri = line:match ("^preset\t([^\t]*)\t")
    local lp = p:last_preset ()
    local now = lp.valid and lp.uri or ""
    compared = compared + 1
    if now ~= uri then bad = bad + 1 end
    print ("  program saved:", uri, "reopened:", now, now == uri and "" or "<-- MISMATCH")
  end
end
print (string.format ("result compared %d %d", compared, p:parameter_count () + 1))
print (string.format ("result mismatches %d", bad))
roll (ROLL_SECONDS, tr, "reopened playback")
close_session ()
print ("closed")
