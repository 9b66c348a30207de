-- Sample catalogue: the products ordered through the order wizard (item numbers beginning with
-- W), their switch records (ObPartsExtention), the option texts (obPartsOptions) and the directive
-- options every product's layout and rules use. Record numbers stay below 900; superseded records
-- of these products are in 30_superseded.sql.
--
-- What each product shows:
--   WTT-420  functional grouping page (Typ A, Menu 1 = RTD, 2 = thermocouple) hiding ranges on the
--            next page; priced list; two option groups on one page; check boxes with an M option;
--            a three-field calibration; "Double" and "Empty" on position 5; RefuseIf_RowCol;
--            separator "-".
--   WAL-2R   unpriced list; type-in page (two characters); quantity option with two fields; M
--            option; Fill_if_Row_Col and Fill_NotRow_Col; Refuse_RowCol>; empty separator.
--   WIS-CHK  nine check boxes (the ninth is never shown), one-field calibration, an "Empty" rule
--            for each unticked position; separator "/".
--   WDP-100  no suffix positions: the order code is the bare part number.
--   WPS-24   exactly one switch row (the finder gives a price line; the wizard has no pages).
--   WFQ-CNV  two-character list values, letters from character codes and from values 10 to 35,
--            a third option heading that is not shown, two-field calibration, both fill rules
--            reading a letter back.
--   WLD-4    two check boxes on one two-character position, settled by "Double" (and "Empty").
--   WSP-2    type-in into a one-character position (10 and above become letters), a list entry
--            whose value is 0, a one-field calibration on a list entry.
-- Yes/no columns hold -1 for true and 0 for false.

INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES
    ('WT', 1, -1, 31),
    ('WA', 2, -1, 41),
    ('WI', 1, -1, 11),
    ('WD', 2, -1, 51),
    ('WP', 2, -1, 81),
    ('WF', 2, -1, 21),
    ('WL', 3, -1, 53),
    ('WS', 2, -1, 61);

INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) VALUES
    ('WTT-420', 'WT', 'Programmable temperature transmitter, RTD or thermocouple, DIN rail', 245.00, -1, 1, 305),
    ('WAL-2R', 'WA', 'Alarm trip with adjustable setpoint, relay outputs', 265.00, -1, 1, 405),
    ('WIS-CHK', 'WI', 'Isolator with field-selectable options, 4-20mA out', 178.00, -1, 1, 105),
    ('WDP-100', 'WD', 'Panel display 4 digit, 4-20mA input', 320.00, -1, 2, 505),
    ('WPS-24', 'WP', 'Power supply 24VDC 1A for the W series, DIN rail', 98.00, -1, 1, 805),
    ('WFQ-CNV', 'WF', 'Frequency converter 0-20kHz, analogue output, optional relay', 298.00, -1, 2, 215),
    ('WLD-4', 'WL', 'Loop powered display 4 digit, field mount', 255.00, -1, 2, 506),
    ('WSP-2', 'WS', 'Signal splitter, up to 16 isolated outputs', 312.00, -1, 3, 605);

INSERT INTO CatIn (Item, FunGrp, Title) VALUES
    ('WTT-420', 3, 'RTD Pt100'),
    ('WTT-420', 4, 'Thermocouple'),
    ('WAL-2R', 1, '4-20mA DC Current'),
    ('WAL-2R', 2, 'DC Voltage'),
    ('WIS-CHK', 1, '4-20mA DC Current'),
    ('WIS-CHK', 2, 'DC Voltage'),
    ('WDP-100', 1, '4-20mA DC Current'),
    ('WPS-24', 10, 'Accessories'),
    ('WFQ-CNV', 6, 'Frequency / Pulse'),
    ('WLD-4', 1, '4-20mA DC Current'),
    ('WSP-2', 1, '4-20mA DC Current'),
    ('WSP-2', 2, 'DC Voltage');

INSERT INTO CatFun (Item, FunGrp, Title) VALUES
    ('WTT-420', 22, 'Temperature Transmitter'),
    ('WAL-2R', 23, 'Alarm Trip'),
    ('WIS-CHK', 20, 'Isolator'),
    ('WDP-100', 24, 'Loop Display'),
    ('WPS-24', 26, 'Mounting and Power'),
    ('WFQ-CNV', 21, 'Converter'),
    ('WLD-4', 24, 'Loop Display'),
    ('WSP-2', 25, 'Signal Splitter');

INSERT INTO CatOut (Item, FunGrp, Title) VALUES
    ('WTT-420', 40, '4-20mA'),
    ('WTT-420', 41, '0-10V'),
    ('WAL-2R', 42, 'Relay'),
    ('WIS-CHK', 40, '4-20mA'),
    ('WDP-100', 43, 'Display'),
    ('WPS-24', 46, 'None'),
    ('WFQ-CNV', 40, '4-20mA'),
    ('WFQ-CNV', 41, '0-10V'),
    ('WFQ-CNV', 42, 'Relay'),
    ('WLD-4', 43, 'Display'),
    ('WSP-2', 44, 'Dual 4-20mA');

-- Directive options: shared by every product, all of the closing type ZZZ.
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Hed2, Hed3, Cal1, Cal2, Cal3, Helper) VALUES
    ('SuffixWidth', 'ZZZ', 'Order code', 'Number of suffix positions and separator', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Double', 'ZZZ', 'Order code', 'Characters of a position two options write', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Empty', 'ZZZ', 'Order code', 'Characters of a position no option wrote', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Fill_if_Row_Col', 'ZZZ', 'Order code', 'Fill when another position holds a value', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Fill_NotRow_Col', 'ZZZ', 'Order code', 'Fill when another position does not hold a value', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('RefuseIf_RowCol', 'ZZZ', 'Order code', 'Options that may not be ordered together', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Refuse_RowCol>', 'ZZZ', 'Order code', 'Option that excludes higher values of another', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Option texts of the W products.
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Hed2, Hed3, Cal1, Cal2, Cal3, Helper) VALUES
    -- WTT-420
    ('WTT-S1', 'A', 'Sensor', 'RTD Pt100 (2, 3 or 4 wire)', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Platinum resistance sensors to IEC 60751.'),
    ('WTT-S2', 'A', 'Sensor', 'Thermocouple J, K, T, E, N, R or S', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Cold junction compensation is built in.'),
    ('WTT-R1', 'R', 'Range', '0 to 100°C', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-R2', 'R', 'Range', '-50 to 200°C', 15.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-R3', 'R', 'Range', '0 to 600°C', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-R4', 'R', 'Range', '0 to 1200°C', 25.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-R9', 'R', 'Range', 'Custom range (state range and units)', 40.00, 'Range low', 'Range high', 'Units', '0', '100', '°C', 'Give the range to calibrate, for example 0 to 150 °C.'),
    ('WTT-O1', 'OP-', 'Output', '4-20mA, 2-wire loop powered', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Loop powered from 10 to 30VDC.'),
    ('WTT-O2', 'OP-', 'Output', '0-10V, 3-wire', 12.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-P1', 'OP-', 'Supply', '24VDC', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-P2', 'OP-', 'Supply', '85-265VAC', 35.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-C1', 'CM+', 'Options', 'Calibration certificate', 30.00, 'Certificate to', NULL, NULL, 'Works standard', NULL, NULL, 'Traceable five-point calibration.'),
    ('WTT-C2', 'CE+', 'Options', 'Tropicalised (conformal coated)', 18.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    -- WAL-2R
    ('WAL-I1', 'IN', 'Input', '4-20mA', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-I2', 'IN', 'Input', '0-10V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-I3', 'IN', 'Input', '1-5V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-R1', 'RL-', 'Relays', 'One relay, SPDT 5A', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-R2', 'RL-', 'Relays', 'Two relays, SPDT 5A', 28.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-R4', 'RL-', 'Relays', 'Four relays, SPDT 5A', 64.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WAL-SP', 'SPT', 'Setpoint (% of span)', '95', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Type the trip point in percent of span, 5 to 95.'),
    ('WAL-A1', 'AM+', 'Accessories', 'DIN rail end clamps', 4.00, 'Colour', NULL, NULL, 'Grey', NULL, NULL, NULL),
    ('WAL-A2', 'AQ+', 'Accessories', 'Spare relay module', 12.50, 'Quantity', 'Tag', NULL, '1', 'SPARE', NULL, 'Relay modules plug into the front of the unit.'),
    -- WIS-CHK
    ('WIS-I1', 'IN', 'Input', '4-20mA', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-I2', 'IN', 'Input', '0-10V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K1', 'OPT+', 'Options', 'Tag plate (engraved)', 6.00, 'Tag text', NULL, NULL, NULL, NULL, NULL, 'Up to 30 characters are engraved.'),
    ('WIS-K2', 'OPT+', 'Options', 'Second output', 45.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K3', 'OPT+', 'Options', 'Fast response (10ms)', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K4', 'OPT+', 'Options', 'Reverse acting', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K5', 'OPT+', 'Options', 'Burnout upscale', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K6', 'OPT+', 'Options', 'Zero and span trimmers', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K7', 'OPT+', 'Options', 'Plug-in terminals', 8.50, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K8', 'OPT+', 'Options', 'Front LED indication', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K9', 'OPT+', 'Options', 'Extended temperature range', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    -- WDP-100
    ('WDP-M1', 'MT', 'Mounting', 'Panel mount 48x96', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WDP-M2', 'MT', 'Mounting', 'Field enclosure IP66', 95.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WDP-D1', 'DSP-', 'Display colour', 'Red', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WDP-D2', 'DSP-', 'Display colour', 'Green', 10.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    -- WFQ-CNV
    ('WFQ-F1', 'FR', 'Frequency range', '0-1kHz', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-F2', 'FR', 'Frequency range', '0-10kHz', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-F3', 'FR', 'Frequency range', '0-20kHz', 22.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-O1', 'OUT-', 'Output', '4-20mA', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-O2', 'OUT-', 'Output', '0-10V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-T1', 'OUT-', 'Response', 'Standard (250ms)', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-T2', 'OUT-', 'Response', 'Fast (20ms)', 15.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-X1', 'OUT-', 'Filter', 'Noise filter', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-RT', 'RLY+', 'Alarm', 'Relay trip output', 38.00, 'Trip point (Hz)', 'Action', NULL, NULL, 'High', NULL, 'The relay trips above or below the frequency given.'),
    -- WLD-4
    ('WLD-E1', 'EN', 'Enclosure', 'Polycarbonate IP65', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WLD-E2', 'EN', 'Enclosure', 'Stainless steel IP66', 85.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WLD-L1', 'LC+', 'Options', 'Backlight', 20.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WLD-L2', 'LC+', 'Options', 'Bargraph', 25.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    -- WSP-2
    ('WSP-I1', 'IN', 'Input', '4-20mA', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WSP-I2', 'IN', 'Input', '0-10V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WSP-CH', 'CHT', 'Channels', '16', 18.00, NULL, NULL, NULL, NULL, NULL, NULL, 'Number of isolated outputs, 1 to 16.'),
    ('WSP-G0', 'TG', 'Tagging', 'No tag', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WSP-G1', 'TG', 'Tagging', 'Tag plate', 6.00, 'Tag text', NULL, NULL, 'TAG-001', NULL, NULL, 'The tag is engraved on a plate clipped to the front.');

-- Switch records. Columns: Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw.
INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    -- WTT-420: suffix of 5 positions after "-".
    ('WTT-420', 1, 0, 5, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('WTT-420', 2, 0, 5, 1, 3, 'Double', 'Z', NULL, NULL, NULL),
    ('WTT-420', 3, 0, 5, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WTT-420', 4, 0, 3, 1, 2, 'RefuseIf_RowCol', 'Z4,2', NULL, NULL, NULL),
    ('WTT-420', 10, 1, 1, 1, 1, 'WTT-S1', '01', NULL, NULL, NULL),
    ('WTT-420', 11, 2, 1, 1, 2, 'WTT-S2', '01', NULL, NULL, NULL),
    ('WTT-420', 20, 1, 2, 1, 1, 'WTT-R1', '02', NULL, NULL, NULL),
    ('WTT-420', 21, 1, 2, 1, 2, 'WTT-R2', '02', NULL, NULL, NULL),
    ('WTT-420', 22, 2, 2, 1, 3, 'WTT-R3', '02', NULL, NULL, NULL),
    ('WTT-420', 23, 2, 2, 1, 4, 'WTT-R4', '02', NULL, NULL, NULL),
    ('WTT-420', 24, 0, 2, 1, 9, 'WTT-R9', '02', NULL, NULL, NULL),
    ('WTT-420', 30, 0, 3, 1, 1, 'WTT-O1', '03', NULL, NULL, NULL),
    ('WTT-420', 31, 0, 3, 1, 2, 'WTT-O2', '03', NULL, NULL, NULL),
    ('WTT-420', 32, 0, 4, 1, 1, 'WTT-P1', '03', NULL, NULL, NULL),
    ('WTT-420', 33, 0, 4, 1, 2, 'WTT-P2', '03', NULL, NULL, NULL),
    ('WTT-420', 40, 0, 5, 1, 1, 'WTT-C1', '04', NULL, NULL, NULL),
    ('WTT-420', 41, 0, 5, 1, 2, 'WTT-C2', '04', NULL, NULL, NULL),
    -- WAL-2R: suffix of 6 positions, no separator.
    ('WAL-2R', 1, 0, 6, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('WAL-2R', 2, 0, 5, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WAL-2R', 3, 0, 6, 1, 9, 'Fill_if_Row_Col', 'Z2,4', NULL, NULL, NULL),
    ('WAL-2R', 4, 0, 6, 1, 0, 'Fill_NotRow_Col', 'Z2,4', NULL, NULL, NULL),
    ('WAL-2R', 5, 0, 1, 1, 2, 'Refuse_RowCol>', 'Z2,1', NULL, NULL, NULL),
    ('WAL-2R', 10, 0, 1, 1, 1, 'WAL-I1', '01', NULL, NULL, NULL),
    ('WAL-2R', 11, 0, 1, 1, 2, 'WAL-I2', '01', NULL, NULL, NULL),
    ('WAL-2R', 12, 0, 1, 1, 3, 'WAL-I3', '01', NULL, NULL, NULL),
    ('WAL-2R', 20, 0, 2, 1, 1, 'WAL-R1', '02', NULL, NULL, NULL),
    ('WAL-2R', 21, 0, 2, 1, 2, 'WAL-R2', '02', NULL, NULL, NULL),
    ('WAL-2R', 22, 0, 2, 1, 4, 'WAL-R4', '02', NULL, NULL, NULL),
    ('WAL-2R', 30, 0, 3, 2, 5, 'WAL-SP', '03', NULL, NULL, NULL),
    ('WAL-2R', 40, 0, 5, 1, 1, 'WAL-A1', '04', NULL, NULL, NULL),
    ('WAL-2R', 41, 0, 6, 1, 1, 'WAL-A2', '04', NULL, NULL, NULL),
    -- WIS-CHK: suffix of 10 positions after "/"; position 10 belongs to the ninth check box,
    -- which is never shown, so its "Empty" rule always writes it.
    ('WIS-CHK', 1, 0, 10, 1, 0, 'SuffixWidth', 'Z/', NULL, NULL, NULL),
    ('WIS-CHK', 2, 0, 2, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 3, 0, 3, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 4, 0, 4, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 5, 0, 5, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 6, 0, 6, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 7, 0, 7, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 8, 0, 8, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 9, 0, 9, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 10, 0, 10, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WIS-CHK', 11, 0, 1, 1, 1, 'WIS-I1', '01', NULL, NULL, NULL),
    ('WIS-CHK', 12, 0, 1, 1, 2, 'WIS-I2', '01', NULL, NULL, NULL),
    ('WIS-CHK', 21, 0, 2, 1, 1, 'WIS-K1', '02', NULL, NULL, NULL),
    ('WIS-CHK', 22, 0, 3, 1, 1, 'WIS-K2', '02', NULL, NULL, NULL),
    ('WIS-CHK', 23, 0, 4, 1, 1, 'WIS-K3', '02', NULL, NULL, NULL),
    ('WIS-CHK', 24, 0, 5, 1, 1, 'WIS-K4', '02', NULL, NULL, NULL),
    ('WIS-CHK', 25, 0, 6, 1, 1, 'WIS-K5', '02', NULL, NULL, NULL),
    ('WIS-CHK', 26, 0, 7, 1, 1, 'WIS-K6', '02', NULL, NULL, NULL),
    ('WIS-CHK', 27, 0, 8, 1, 1, 'WIS-K7', '02', NULL, NULL, NULL),
    ('WIS-CHK', 28, 0, 9, 1, 1, 'WIS-K8', '02', NULL, NULL, NULL),
    ('WIS-CHK', 29, 0, 10, 1, 1, 'WIS-K9', '02', NULL, NULL, NULL),
    -- WDP-100: no suffix positions (and no suffix code to decipher).
    ('WDP-100', 1, 0, 0, 0, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('WDP-100', 10, 0, 1, 1, 1, 'WDP-M1', '01', NULL, NULL, NULL),
    ('WDP-100', 11, 0, 1, 1, 2, 'WDP-M2', '01', NULL, NULL, NULL),
    ('WDP-100', 20, 0, 2, 1, 1, 'WDP-D1', '02', NULL, NULL, NULL),
    ('WDP-100', 21, 0, 2, 1, 2, 'WDP-D2', '02', NULL, NULL, NULL),
    -- WPS-24: one switch row only.
    ('WPS-24', 1, 0, 0, 0, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    -- WFQ-CNV: suffix of 6 positions after "-"; position 3 holds "I" (4-20mA) or "V" (0-10V),
    -- which the fill rules of position 5 read back as 18 and 31.
    ('WFQ-CNV', 1, 0, 6, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('WFQ-CNV', 2, 0, 5, 1, 0, 'Fill_if_Row_Col', 'Z3,18', NULL, NULL, NULL),
    ('WFQ-CNV', 3, 0, 5, 1, -78, 'Fill_NotRow_Col', 'Z3,18', NULL, NULL, NULL),
    ('WFQ-CNV', 4, 0, 6, 1, -83, 'Empty', 'Z', NULL, NULL, NULL),
    ('WFQ-CNV', 10, 0, 1, 2, 1, 'WFQ-F1', '01', NULL, NULL, NULL),
    ('WFQ-CNV', 11, 0, 1, 2, 10, 'WFQ-F2', '01', NULL, NULL, NULL),
    ('WFQ-CNV', 12, 0, 1, 2, 20, 'WFQ-F3', '01', NULL, NULL, NULL),
    ('WFQ-CNV', 20, 0, 3, 1, -73, 'WFQ-O1', '02', NULL, NULL, NULL),
    ('WFQ-CNV', 21, 0, 3, 1, -86, 'WFQ-O2', '02', NULL, NULL, NULL),
    ('WFQ-CNV', 22, 0, 4, 1, 12, 'WFQ-T1', '02', NULL, NULL, NULL),
    ('WFQ-CNV', 23, 0, 4, 1, 13, 'WFQ-T2', '02', NULL, NULL, NULL),
    ('WFQ-CNV', 24, 0, 6, 1, 14, 'WFQ-X1', '02', NULL, NULL, NULL),
    ('WFQ-CNV', 30, 0, 5, 1, 1, 'WFQ-RT', '03', NULL, NULL, NULL),
    -- WLD-4: suffix of 3 positions after "-"; positions 2 and 3 are one two-character switch.
    ('WLD-4', 1, 0, 3, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('WLD-4', 2, 0, 2, 2, 30, 'Double', 'Z', NULL, NULL, NULL),
    ('WLD-4', 3, 0, 2, 2, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('WLD-4', 10, 0, 1, 1, 1, 'WLD-E1', '01', NULL, NULL, NULL),
    ('WLD-4', 11, 0, 1, 1, 2, 'WLD-E2', '01', NULL, NULL, NULL),
    ('WLD-4', 20, 0, 2, 2, 10, 'WLD-L1', '02', NULL, NULL, NULL),
    ('WLD-4', 21, 0, 2, 2, 20, 'WLD-L2', '02', NULL, NULL, NULL),
    -- WSP-2: suffix of 3 positions after "-"; the number of channels is typed into position 2.
    ('WSP-2', 1, 0, 3, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('WSP-2', 10, 0, 1, 1, 1, 'WSP-I1', '01', NULL, NULL, NULL),
    ('WSP-2', 11, 0, 1, 1, 2, 'WSP-I2', '01', NULL, NULL, NULL),
    ('WSP-2', 20, 0, 2, 1, 1, 'WSP-CH', '02', NULL, NULL, NULL),
    ('WSP-2', 30, 0, 3, 1, 0, 'WSP-G0', '03', NULL, NULL, NULL),
    ('WSP-2', 31, 0, 3, 1, 1, 'WSP-G1', '03', NULL, NULL, NULL);
