-- A new session (Dummy back end): Selvane on a stereo track, a factory program chosen from the
-- host's list (SELVANE_PRESET; empty for none), two knobs turned, audio recorded and played back
-- through it, saved. The values Ardour holds at the save go to STATE for reopen.lua.
dofile (os.getenv ("SELVANE_ARDOUR_DIR") .. "/common.lua")
AudioEngine:set_backend ("None (Dummy)", "", ""):set_device_name ("Pink Noise")
assert (create_session (SESS_DIR, SESS_NAME, 48000), "create_session failed")
local tr = Session:new_audio_track (2, 2, nil, 1, "Vox", -1, ARDOUR.TrackMode.Normal, true):front ()
local proc = ARDOUR.LuaAPI.new_plugin (Session, "Selvane", ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "Selvane not found")
assert (tr:add_processor_by_index (proc, 0, nil, true) == 0, "add_processor failed")
local _, pi, p = find_selvane (tr)
print ("inserted:", p:name (), p:maker (), "params:", p:parameter_count ())

local before = all_values (pi, p)
local want = os.getenv ("SELVANE_PRESET") or ""
if want ~= "" then
  local ps = p:preset_by_label (want)
  assert (ps and ps.valid, "no program " .. want)
  assert (p:load_preset (ps), "load_preset failed")
  print ("load_preset " .. want)
end
ARDOUR.LuaAPI.usleep (300000)
local changed = 0
for i, v in pairs (all_values (pi, p)) do if math.abs (before[i] - v) > 1e-6 then changed = changed + 1 end end
print (string.format ("result changed %d", changed))

local ith, itu = param_index (p, "Comp Threshold"), param_index (p, "Tube")
assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, ith, 0.3))
assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, itu, 0.625)) -- a step of the nine tubes
print ("edited:", ARDOUR.LuaAPI.get_plugin_insert_param (pi, ith, true), ARDOUR.LuaAPI.get_plugin_insert_param (pi, itu, true))

tr:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
roll (ROLL_SECONDS, tr, "record")
Session:disable_record (false, false)
tr:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
Session:goto_start (false)
ARDOUR.LuaAPI.usleep (300000)
roll (ROLL_SECONDS, tr, "playback")

local v = all_values (pi, p)
local f = io.open (STATE, "w")
for i = 0, p:parameter_count () - 1 do f:write (string.format ("%d\t%.9g\t%s\n", i, v[i], p:parameter_label (i))) end
local lp = p:last_preset ()
f:write (string.format ("preset\t%s\t%s\n", lp.valid and lp.uri or "", lp.valid and lp.label or ""))
f:close ()
print ("saved program:", lp.valid and lp.label or "(none)")
assert (Session:save_state ("", false, false, false, false, false) == 0, "save_state failed")
close_session ()
print ("closed")
