-- Helpers shared by create.lua and reopen.lua, which ardour7-lua (Ardour 7, Debian's) runs.
SESS_NAME = os.getenv ("SELVANE_SESSION") or "selvane"
WORK_DIR  = assert (os.getenv ("SELVANE_ARDOUR_WORK"), "set SELVANE_ARDOUR_WORK")
SESS_DIR  = WORK_DIR .. "/sess/" .. SESS_NAME
STATE     = WORK_DIR .. "/saved_values.txt"
ROLL_SECONDS = tonumber (os.getenv ("SELVANE_ROLL_SECONDS") or "1")

-- Selvane's VST3 class identifier, from the manufacturer code Vorn and the plug-in code Selv.
UID = "ABCDEF019182FAEB566F726E53656C76"

function find_selvane (tr)
  for i = 0, 15 do
    local proc = tr:nth_plugin (i)
    if proc:isnil () then break end
    local pi = proc:to_insert ()
    if not pi:isnil () and pi:plugin (0):unique_id () == UID then return proc, pi, pi:plugin (0) end
  end
  return nil
end

function param_index (p, label)
  for i = 0, p:parameter_count () - 1 do if p:parameter_label (i) == label then return i end end
  error ("no parameter " .. label)
end

function all_values (pi, p)
  local t = {}
  for i = 0, p:parameter_count () - 1 do t[i] = ARDOUR.LuaAPI.get_plugin_insert_param (pi, i, true) end
  return t
end

-- Rolls the transport for a while, so that audio passes through the plug-in.
function roll (seconds, tr, tag)
  local peak = -1e9
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  for k = 1, math.floor (seconds * 20) do
    ARDOUR.LuaAPI.usleep (50000)
    for c = 0, 1 do
      local l = tr:peak_meter ():meter_level (c, ARDOUR.MeterType.MeterPeak)
      if l == l then peak = math.max (peak, l) end
    end
  end
  print (string.format ("[%s] rolled %g s, post-fader peak %.2f dBFS", tag, seconds, peak))
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
end
