// placeholder until the About dialog lands
